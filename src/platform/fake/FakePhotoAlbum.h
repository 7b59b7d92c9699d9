#pragma once

#include <vector>

#include "platform/PhotoAlbum.h"
#include "platform/RunLoop.h"

namespace platform::fake {

// Keeps the bytes of every save and answers on a later turn with the result set for saves (success at
// first), whatever the bytes are.
class FakePhotoAlbum : public PhotoAlbum {
  public:
    explicit FakePhotoAlbum(RunLoop& loop) : loop_(loop) {}

    void saveImage(const Bytes& imageBytes, std::function<void(bool saved)> completion) override;

    void setSaveSucceeds(bool succeeds) { succeeds_ = succeeds; }
    const std::vector<Bytes>& saveRequests() const { return saved_; }

  private:
    RunLoop& loop_;
    bool succeeds_ = true;
    std::vector<Bytes> saved_;
};

}  // namespace platform::fake
