/*
 * Sends an image upload and says why it failed: Post chooses between a pending multipage document,
 * built in memory by PendingDocument, and the document's image encoded on its working copy. It
 * hands either one to the HTTP post with the collected form fields, records the status and failure
 * text, and empties the fields after a post.
 */
#include "control/engine/view/image_upload.h"

#include <exception>
#include <memory>

#include "control/formats/support/webprocs.h"
#include "control/formats/tiff/tif_pages.h"
#include "platform/base/streams.h"

namespace pictavo {

namespace {

// The pending document the format asks for, as one file in memory; nothing while it has no page.
std::unique_ptr<plat::TMemoryStream> PendingDocument(uint8_t file_type, const TPageLists& pending) {
  auto document = std::make_unique<plat::TMemoryStream>();
  // Only gfPDF and gfTIF have pending documents; any other format, or one with no pending page,
  // gives nullptr so Post encodes the image instead.
  if (file_type == gfPDF && pending.PendingPDF().PageCount() > 0)
    pending.PendingPDF().SaveToStream(*document);
  else if (file_type == gfTIF && pending.PendingTIF().Count() > 0)
    SaveTIFListToStream(pending.PendingTIF(), *document);
  else
    return nullptr;
  // The post reads the stream from its current position, so it is rewound after saving.
  document->SetPosition(0);
  return document;
}

}  // namespace

uint8_t UploadFormatOf(uint8_t file_type) {
  // Indexed by file_type: for example, file_type 4 gives code 5 and file_type 7 gives 4; a
  // file_type of 9 or more falls back to code 0.
  static constexpr uint8_t kUploadCode[] = {0, 1, 2, 3, 5, 7, 6, 4, 8};  // by TxGraphicsFormat
  return file_type < std::size(kUploadCode) ? kUploadCode[file_type] : 0;
}

void TImageUpload::AddFormVar(const std::string& name, const std::string& value) {
  // Entries are added in call order, so adding the same name twice sends both entries.
  fields_.Add(name + "=" + value);
}

bool TImageUpload::Post(const TUploadTarget& target, const TPageLists& pending,
                        TImageDocument& document, uint8_t quality, bool use_lzw, int32_t& status) {
  const uint8_t code = UploadFormatOf(target.file_type);
  // What is left of an earlier post would read as this one's.
  status = 0;
  failure_.clear();
  bool sent = false;
  // A pending document takes precedence over a loaded image whenever the format has pending pages.
  if (auto pending_document = PendingDocument(target.file_type, pending)) {
    sent = webprocs::HTTPPost(target.url, fields_, *pending_document, status, code,
                              target.form_var_name, target.file_name, &failure_);
  } else if (document.Loaded()) {
    try {
      document.WithWorkingCopy([&](TicBitmap& image) {
        sent = image.PostToURL(target.url, target.file_name, status, quality, use_lzw, fields_,
                               code, target.form_var_name, &failure_);
      });
    } catch (const std::exception& e) {
      // The failure text is recorded before the exception leaves, and the fields are not cleared
      // on this path.
      failure_ = e.what();
      throw;
    }
  } else {
    failure_ = "There is no image to send";
    return false;
  }
  // This runs after either post, whether or not it succeeded.
  fields_.Clear();
  return sent;
}

}  // namespace pictavo
