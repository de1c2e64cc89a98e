// The kind of a document, judged by the extension of its file name alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace doc_view {

// The first two kinds are the AdvPL/TLPP sources; the order of the values is fixed.
enum class DocKind : std::uint8_t { Advpl, Tlpp, Delimited, Xml, Json, Markdown, PlainText };

// The kind of `path` ("/" or "\" between components; it need not exist); PlainText for any
// extension it does not know.
DocKind doc_kind(std::string_view path);

// True for Advpl and Tlpp.
constexpr bool is_source_kind(DocKind kind) { return kind == DocKind::Advpl || kind == DocKind::Tlpp; }

}  // namespace doc_view
