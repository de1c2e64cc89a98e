// The format command: a source goes through the source formatter, any other file through the
// document formatter of its kind; the result is printed, or with --write encoded back in the
// file's own encoding and written over it safely. Indentation can make a result many times the
// size of its file: one too large to hold is printed as it is made, once it is known to make
// no fault, and refused for --write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "advpl-format/format.hpp"
#include "advpl-syntax/encoding.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "doc-view/doc_kind.hpp"
#include "doc-view/format.hpp"
#include "doc-view/text.hpp"
#include "files/files.hpp"
#include "options.hpp"
#include "unicode/unicode.hpp"

namespace zentrio_cli {

namespace {

// True when the character's cp1252 byte reads back as the character itself. U+0080 to
// U+009F need the check: their bytes mostly stand for other characters (0x80 is the euro).
bool cp1252_round_trips(char32_t c) {
  std::uint8_t byte = advpl_syntax::windows1252_byte(c);
  if (byte == '?') return false;
  if (c >= 0xA0) return true;
  std::string back = advpl_syntax::decode_source(std::string(1, static_cast<char>(byte))).text;
  return unicode::decode_utf8(back, 0).value == c;
}

// False when some character of `text` has no byte in `encoding`; encoding it would put "?"
// or another character in its place and lose it for good.
bool encoding_holds(std::string_view text, advpl_syntax::SourceEncoding encoding) {
  if (encoding != advpl_syntax::SourceEncoding::Windows1252) return true;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    unicode::Decoded d = unicode::decode_utf8(text, i);
    if (d.length == 1) return false;  // not UTF-8 at all: nothing to map
    if (!cp1252_round_trips(d.value)) return false;
    i += d.length;
  }
  return true;
}

// The byte order mark of UTF-16 at the head of the file, as its two bytes in hexadecimal, or
// nothing. Such a file decodes as cp1252 with a blank or line end between the halves of its
// characters, and would come back from a write as neither UTF-16 nor the text it held.
std::optional<std::string_view> utf16_mark(const advpl_syntax::DecodedSource& source) {
  if (source.encoding != advpl_syntax::SourceEncoding::Windows1252) return std::nullopt;
  // The bytes FF and FE, read as cp1252, are the characters U+00FF and U+00FE.
  if (source.text.starts_with("\u00FF\u00FE")) return "FF FE";
  if (source.text.starts_with("\u00FE\u00FF")) return "FE FF";
  return std::nullopt;
}

// Every LF of the source formatter's result written as CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 1);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The most bytes of a result held in memory: a result is held before it is printed, so that a
// fault found late prints nothing, and it is held whole to be written back.
constexpr std::size_t max_held_result = std::size_t{256} << 20;

// Makes a result through `produce`, which hands it to a sink in pieces. It is held whole when it
// fits in max_held_result; a larger one is held only with `must_hold`, which then fails.
// Otherwise it is made once more into nothing, to find any fault before a byte is printed,
// and a third time straight to the console: `printed` then tells the caller it is done.
base::Result<std::string> make_result(const std::string& path, bool must_hold, bool& printed,
                                      const std::function<base::Status(const base::TextSink&)>& produce) {
  std::string held;
  bool too_large = false;
  auto made = produce([&](std::string_view piece) {
    too_large = held.size() + piece.size() > max_held_result;
    if (!too_large) held += piece;
    return !too_large;
  });
  if (!too_large) {
    if (!made) return base::fail(std::move(made).error());
    return held;
  }
  std::string().swap(held);
  if (must_hold) {
    return base::fail(path_error_text(path, "o resultado passa de " + std::to_string(max_held_result >> 20) +
                                                " MiB e não é gravado"));
  }
  auto checked = produce([](std::string_view) { return true; });
  if (!checked) return base::fail(std::move(checked).error());
  auto streamed = produce([](std::string_view piece) {
    console::out(piece);
    return true;
  });
  if (!streamed) return base::fail(std::move(streamed).error());
  printed = true;
  return std::string();
}

}  // namespace

base::Status run_format(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: format <arquivo> [--write]"));
  const bool write = Options(args).flag("--write");
  const std::string& path = args[0];

  auto source = read_source_text(path);
  if (!source) return base::fail(std::move(source).error());
  if (auto mark = utf16_mark(*source)) {
    return base::fail(path_error_text(path, "arquivo em UTF-16 (começa com " + std::string(*mark) +
                                                "), que o format não lê; salve-o em UTF-8 ou cp1252"));
  }

  doc_view::DocKind kind = doc_view::doc_kind(path);
  const bool is_source = doc_view::is_source_kind(kind);
  advpl_format::FormatOptions options;
  options.indent_width = 2;
  options.use_tabs = false;
  options.uppercase_keywords = false;
  options.trim_trailing_whitespace = true;
  options.final_newline = true;
  // Like the document formatters' failures, the source formatter's is about the text and
  // reaches the user unchanged.
  bool printed = false;
  auto made = make_result(path, write, printed, [&](const base::TextSink& out) {
    return is_source ? advpl_format::format_source(source->text, options, out)
                     : doc_view::format_document(kind, source->text, out);
  });
  if (!made) return base::fail(std::move(made).error());
  std::string result = std::move(made).value();

  if (!write) {
    if (!printed) console::out(result);
    return {};
  }

  // The source formatter gives LF line ends; the file keeps its own, as the document
  // formatters already see to.
  if (is_source && doc_view::detect_line_ending(source->text) == doc_view::LineEnding::CrLf) {
    result = with_crlf(result);
  }

  // The encoding the file is in now decides how it is written back.
  auto bytes = read_named_file(path);
  if (!bytes) return base::fail(std::move(bytes).error());
  advpl_syntax::SourceEncoding encoding = advpl_syntax::decode_source(*bytes).encoding;
  const std::string encoding_name(advpl_syntax::encoding_name(encoding));
  if (!encoding_holds(result, encoding)) {
    return base::fail(path_error_text(path, "o resultado tem caracteres que " + encoding_name + " não representa"));
  }
  // The next read must find this text again: cp1252 bytes that happen to be UTF-8, or a
  // U+FEFF at the head taken for a byte-order mark, would make it another text.
  std::string encoded = advpl_syntax::encode_source(result, encoding);
  if (advpl_syntax::decode_source(encoded).text != result) {
    return base::fail(path_error_text(
        path, "o resultado gravado em " + encoding_name + " seria lido de volta como outro texto"));
  }
  auto written = files::write_file(path, encoded);
  if (!written) return base::fail(source_io_error_text(path, written.error().code));

  std::string line = "reformatado (";
  line += path;
  line += ", ";
  line += encoding_name;
  line += ")\n";
  console::out(line);
  return {};
}

}  // namespace zentrio_cli
