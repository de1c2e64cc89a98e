// Literal text by its bytes. The plan picks the longest run of the text whose characters are
// single bytes in every match, and in it the pair of neighbouring bytes least common in source
// text; the scan compares sixteen places at a time with both cases of a letter folded together,
// then checks the whole run where the pair stands.
#include "literal_internal.hpp"

#include <cstdint>
#include <cstring>

#include "unicode/unicode.hpp"

namespace regex {
namespace {

// How common a byte is in source text, from 0 (rare) up: a rough ranking of what AdvPL, SQL
// and comments hold most.
int byte_commonness(unsigned char b) {
  static constexpr std::string_view common =
      "x-BM*/;P2'F1wk0+DNILOARTCES_v=:by\".,)(g\n\rfphm\tudclrsnioate ";
  const std::size_t at = common.find(static_cast<char>(b));
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

}  // namespace

LiteralPlan plan_literal(std::string_view literal, bool case_insensitive, std::string_view unsafe) {
  LiteralPlan plan;
  if (literal.empty()) return plan;
  auto single_byte = [&](char c) {
    if (!case_insensitive) return true;
    return static_cast<unsigned char>(c) < 0x80 && unsafe.find(ascii_lower(c)) == std::string_view::npos;
  };
  auto is_letter = [](char c) { return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'; };
  // How often a byte of the run turns up in source text, both cases counted under folding.
  auto commonness = [&](char c) {
    const char lower = ascii_lower(c);
    int n = byte_commonness(static_cast<unsigned char>(case_insensitive ? lower : c));
    if (case_insensitive && is_letter(c)) n += byte_commonness(static_cast<unsigned char>(lower - 0x20));
    return n;
  };
  // The longest run of single-byte characters.
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < literal.size();) {
    if (!single_byte(literal[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < literal.size() && single_byte(literal[j])) ++j;
    if (j - i > last - first) first = i, last = j;
    i = j;
  }
  if (last == first) return plan;
  for (std::size_t i = first; i < last; ++i) plan.run += case_insensitive ? ascii_lower(literal[i]) : literal[i];
  // The rarest pair of neighbouring bytes of the run (its one byte when it is that short).
  plan.key_width = plan.run.size() >= 2 ? 2 : 1;
  int best = -1;
  for (std::size_t i = 0; i + static_cast<std::size_t>(plan.key_width) <= plan.run.size(); ++i) {
    int n = commonness(plan.run[i]) + (plan.key_width == 2 ? commonness(plan.run[i + 1]) : 0);
    if (best < 0 || n < best) best = n, plan.key_at = i;
  }
  for (int k = 0; k < plan.key_width; ++k) {
    const char c = plan.run[plan.key_at + static_cast<std::size_t>(k)];
    plan.key[k] = static_cast<unsigned char>(c);
    plan.key_fold[k] = case_insensitive && is_letter(c) ? 0x20 : 0;
  }
  plan.whole = first == 0 && last == literal.size();
  plan.fold = case_insensitive;
  // Characters before the run may take up to four bytes each in a match.
  plan.before = (case_insensitive ? 4 * unicode::count_chars(literal.substr(0, first)) : first);
  plan.longest = plan.whole || !case_insensitive ? literal.size() : 4 * unicode::count_chars(literal);
  return plan;
}

namespace {

// The first place at or after `from` where the key stands, npos when none.
std::size_t find_key(std::string_view subject, std::size_t from, const LiteralPlan& plan) {
  const auto* s = reinterpret_cast<const unsigned char*>(subject.data());
  const std::size_t width = static_cast<std::size_t>(plan.key_width);
  if (subject.size() < width) return std::string_view::npos;
  const std::size_t last = subject.size() - width;  // the last place the key fits
  std::size_t i = from;
  if (width == 1 && plan.key_fold[0] == 0) {
    if (i > last) return std::string_view::npos;
    const void* hit = std::memchr(s + i, plan.key[0], last + 1 - i);
    return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s);
  }
  const unsigned char k0 = plan.key[0], f0 = plan.key_fold[0];
  const unsigned char k1 = width == 2 ? plan.key[1] : 0, f1 = width == 2 ? plan.key_fold[1] : 0xFF;
  // Sixteen places at a time: a lane of `hit` is all ones where the key stands.
  using Lanes = unsigned char __attribute__((vector_size(16)));
  const Lanes none = {};
  const Lanes want0 = none + k0, fold0 = none + f0, want1 = none + k1, fold1 = none + f1;
  auto lanes_at = [&](std::size_t at) {
    Lanes a, b;
    std::memcpy(&a, s + at, 16);
    std::memcpy(&b, s + at + 1, 16);
    Lanes hit = (Lanes)((a | fold0) == want0);
    if (width == 2) hit &= (Lanes)((b | fold1) == want1);
    return hit;
  };
  auto any = [](Lanes hit) {
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, 16);
    return (halves[0] | halves[1]) != 0;
  };
  // Sixty-four places per test while nothing is found: the key is rare.
  while (i + 64 + width <= subject.size()) {
    if (any(lanes_at(i) | lanes_at(i + 16) | lanes_at(i + 32) | lanes_at(i + 48))) break;
    i += 64;
  }
  while (i + 16 + width <= subject.size()) {
    const Lanes hit = lanes_at(i);
    if (any(hit)) {
      for (std::size_t j = 0; j < 16; ++j) {
        if (hit[j] != 0) return i + j;
      }
    }
    i += 16;
  }
  for (; i <= last; ++i) {
    if ((s[i] | f0) == k0 && (width == 1 || (s[i + 1] | f1) == k1)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t find_run(std::string_view subject, std::size_t from, const LiteralPlan& plan) {
  std::size_t look_from = from;
  while (true) {
    const std::size_t key = find_key(subject, look_from, plan);
    if (key == std::string_view::npos) return key;
    look_from = key + 1;
    if (key < plan.key_at) continue;
    const std::size_t at = key - plan.key_at;
    if (subject.size() - at < plan.run.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < plan.run.size() && same; ++i) {
      const char c = subject[at + i];
      same = (plan.fold ? ascii_lower(c) : c) == plan.run[i];
    }
    if (same) return at;
  }
}


}  // namespace regex
