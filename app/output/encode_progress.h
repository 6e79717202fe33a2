#pragma once
// One JPEG 2000 encode run on an encode worker while the window goes on painting: the busy dialog
// names the file and the stage the save is at, with the share of the samples made, and its Cancel
// stops the save as the next stage would begin, writing nothing. No other output starts meanwhile.
#include <QString>
#include <functional>
#include <memory>

#include "app/output/encode_queue.h"
#include "app/output/jpeg2000_encoder.h"

class QWidget;

namespace output {

enum class EncodeEnd { Written, Cancelled };

// The number an encoder failure is reported under, as the outside encoder control raised it.
inline constexpr int32_t kEncoderFailure = static_cast<int32_t>(0x80004005);

// Writes the image the encoder holds to path in format, on a worker; the event loop runs until it
// is done. A failure raises shell::AppError with the encoder's message under the number the
// encoder control raised.
EncodeEnd EncodeWithProgress(QWidget* owner, std::unique_ptr<velmora::TJpeg2000Encoder> encoder,
                             int32_t format, const QString& path);

// The words the busy dialog shows for a stage.
QString StageText(velmora::TEncodeProgress::Stage stage);

}  // namespace output
