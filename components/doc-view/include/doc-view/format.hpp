// The one entry point of the document formatters, dispatching on the document kind.
#pragma once

#include <string>
#include <string_view>

#include <cstddef>

#include "base/result.hpp"
#include "base/text_sink.hpp"
#include "doc-view/doc_kind.hpp"

namespace doc_view {

// The text reformatted by the formatter of `kind`, handed to `out` in pieces as it is made, or a
// complete Portuguese error text (the source kinds are refused: they have their own formatter).
// A fault may be found after pieces went out; the error is an empty text when `out` refused a
// piece. An XML document nested deep makes an output many times its size, which is why it comes
// in pieces; a JSON document whose output could pass max_json_output is refused.
base::Status format_document(DocKind kind, std::string_view text, const base::TextSink& out);

// The same, the pieces joined into one text.
base::Result<std::string> format_document(DocKind kind, std::string_view text);

// The largest output the JSON formatter makes (it holds it whole).
inline constexpr std::size_t max_json_output = std::size_t{256} << 20;

}  // namespace doc_view
