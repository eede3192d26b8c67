#pragma once

#include "cardlib/Transport.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_device;

namespace cardlib {

// The real adapter over libusb: the first bulk OUT endpoint of the first interface is the
// command pipe, the first bulk IN endpoint the reply pipe.
class UsbTransport final : public Transport {
public:
    UsbTransport(uint16_t vendorId, uint16_t productId);
    ~UsbTransport() override;
    UsbTransport(const UsbTransport &) = delete;
    UsbTransport &operator=(const UsbTransport &) = delete;

    bool find() override;
    bool open() override;
    void close() override;
    bool write(const uint8_t *data, size_t length, size_t &written) override;
    bool read(uint8_t *data, size_t length, size_t &got) override;
    uint32_t tickMs() override;

private:
    uint16_t m_vendorId;
    uint16_t m_productId;
    libusb_context *m_context = nullptr;
    libusb_device *m_device = nullptr;
    libusb_device_handle *m_handle = nullptr;
    uint8_t m_outEndpoint = 0;
    uint8_t m_inEndpoint = 0;
    int m_interface = -1;
};

} // namespace cardlib
