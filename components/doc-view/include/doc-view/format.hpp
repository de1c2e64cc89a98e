// The one entry point of the document formatters, dispatching on the document kind.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "doc-view/doc_kind.hpp"

namespace doc_view {

// The text reformatted by the formatter of `kind`, or a complete Portuguese error text (the
// source kinds are refused: they have their own formatter).
base::Result<std::string> format_document(DocKind kind, std::string_view text);

}  // namespace doc_view
