#pragma once

#include <functional>
#include <memory>

#include "main/headless/EventLog.h"
#include "platform/PhotoAlbum.h"

namespace headless {

// The photo album, with every save and its outcome written to the event log.
class RecordingPhotoAlbum : public platform::PhotoAlbum {
  public:
    RecordingPhotoAlbum(platform::PhotoAlbum& inner, std::shared_ptr<EventLog> log);

    void saveImage(const platform::Bytes& imageBytes, std::function<void(bool saved)> completion) override;

  private:
    platform::PhotoAlbum& inner_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless
