#pragma once
// Text typed with the wrong keyboard layout active, read back by key position on the standard
// Arabic (101) layout: "حشقشؤثفشةخم" was "paracetamol" typed with the Arabic layout on, and
// "hsfvdk" was "اسبرين" typed with the Latin one.
#include <QString>

namespace vantel {

namespace keyboardlayout {

// The other layout's reading of `text`: Arabic letters read as the Latin keys they sit on when
// the text holds Arabic letters, otherwise Latin letters read as the Arabic ones. Characters
// without a key of their own (digits, spaces) stay. Empty when the reading is the text itself.
QString otherLayoutReading(const QString& text);

} // namespace keyboardlayout

} // namespace vantel
