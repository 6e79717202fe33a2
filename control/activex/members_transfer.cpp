// Members that reach beyond the image: form uploads, the open and save dialogs, and cursors
// loaded from files.
#include "control/activex/imagebox.h"
#include "platform/base/text.h"

namespace pictavo {

PICTAVO_CALL(PostImage)
(TImageBox& box, std::u16string_view url, std::u16string_view file_name,
 std::u16string_view form_var_name, uint8_t file_type) {
  // Each text is converted from UTF-16 to UTF-8 before it reaches the view, and the four values go
  // in as one braced argument with file_type passed unchanged; the view's result is returned as it
  // is.
  return box.View().PostImage({plat::Utf16ToUtf8(url), plat::Utf16ToUtf8(file_name),
                               plat::Utf16ToUtf8(form_var_name), file_type});
}
PICTAVO_CALL(AddFormVar)(TImageBox& box, std::u16string_view name, std::u16string_view value) {
  box.View().AddFormVar(plat::Utf16ToUtf8(name), plat::Utf16ToUtf8(value));
}
PICTAVO_GET(PostReturnCode)(TImageBox& box) {
  return box.View().PostReturnCode();
}
PICTAVO_GET(PostError)(TImageBox& box) {
  // The view's error text comes back as UTF-8 and is converted to UTF-16 for the caller.
  return plat::Utf8ToUtf16(box.View().PostError());
}
PICTAVO_CALL(LoadDialog)(TImageBox& box) {
  return box.View().LoadDialog();
}
PICTAVO_CALL(SaveDialog)(TImageBox& box) {
  return box.View().SaveDialog();
}
// Only the file name is converted; index is passed to the view unchanged.
PICTAVO_CALL(AddCursor)(TImageBox& box, int16_t index, std::u16string_view file_name) {
  box.View().AddCursor(index, plat::Utf16ToUtf8(file_name));
}

}  // namespace pictavo
