// The part of the firmware loader library that the update procedure drives:
// load an image, connect to the bootloader, write the pages, close. The
// program uses Fwlink (FwlinkLoader); tests that check the call sequence of
// the procedure itself put a recording loader in its place.
#pragma once

#include <QString>

#include <cstdint>

namespace pravik {

class FirmwareLoader {
  public:
    virtual ~FirmwareLoader() = default;
    // Loads the image of the store with this identifier; 0 or the loader's
    // result code.
    virtual int load(const QString& imageIdentifier) = 0;
    // One connection attempt (ten greetings) on COM<port> with the speed
    // choice; 0 when the bootloader answered.
    virtual int connect(int port, std::uint8_t speedChoice) = 0;
    // Writes or erases one page; 0 or the loader's result code.
    virtual int updatePage(int page) = 0;
    // Ends the bootloader session and releases the port.
    virtual void close() = 0;
};

// Fwlink itself, through its public header.
class FwlinkLoader : public FirmwareLoader {
  public:
    int load(const QString& imageIdentifier) override;
    // Fwlink takes the port number as one byte: a number outside 0 to 255
    // cannot be opened (5) rather than naming another port. A port the run
    // named by its device path or URL is given to Fwlink by that name.
    int connect(int port, std::uint8_t speedChoice) override;
    int updatePage(int page) override;
    void close() override;
};

}  // namespace pravik
