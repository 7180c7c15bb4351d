#pragma once

// The password field's limit, for both windows: PasswordLength bytes counted
// in CP932, so that a full-width character counts as two, and only
// characters CP932 can hold and a cipher file's header can carry (no
// control characters). Texts are UTF-8.

#include <string>
#include <string_view>

// Whether `text` can stand in the field.
bool FitsPasswordField(std::string_view text);

// What the field keeps of an insertion, and whether it was cut.
struct FittedInsertion {
  std::string kept;
  // The field was full before the insertion's end: a character that CP932
  // can hold was left out for the limit, which the user is then told.
  bool full = false;
};

// What the field keeps of `inserted` (typed, pasted or committed by an input
// method) between `before` and `after`, as a length-limited edit box does:
// its first characters as long as the whole still fits, leaving out those
// CP932 cannot hold. Empty when nothing fits.
FittedInsertion FittingInsertion(std::string_view before, std::string_view inserted,
                                 std::string_view after);
