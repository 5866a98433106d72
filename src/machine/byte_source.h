// Where a reader's bytes come from: a buffer at a time, so that the reader's own loop over the
// bytes stays a plain pointer walk and the source is asked again only when a buffer is used up.
#pragma once

#include <cstdint>
#include <span>

namespace gx {

class ByteSource {
  public:
    // The next bytes of the input; empty at its end. The bytes stay valid until the next call.
    virtual std::span<const uint8_t> next() = 0;

  protected:
    ~ByteSource() = default;
};

}  // namespace gx
