// The lexer's word table seen from outside the lexer.
#pragma once

#include <string_view>

namespace advpl_syntax {

// True when the upper-cased `word` is one of the eighteen TLPP type names.
bool is_tlpp_type_name(std::string_view word);

}  // namespace advpl_syntax
