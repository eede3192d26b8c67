/*
 * Drives the adapter's two bulk pipes through libusb. find() has to come first: it sets up the
 * context and keeps a reference to the matching device. From that open() gets a handle, picks the
 * endpoints and claims the interface, and write() and read() need the handle. close() gives up the
 * handle but keeps the device, so open() can follow without another find().
 */
#include "cardlib/UsbTransport.h"

#include <libusb.h>

#include <chrono>

namespace cardlib {

namespace {
constexpr unsigned WriteTimeoutMs = 4000;
// Short, so that the library's own 4000 ms limits decide.
constexpr unsigned ReadTimeoutMs = 50;
} // namespace

UsbTransport::UsbTransport(uint16_t vendorId, uint16_t productId)
    : m_vendorId(vendorId), m_productId(productId)
{
}

UsbTransport::~UsbTransport()
{
    // Handle, device, context, in this order: each has to be released while the next still exists.
    close();
    if (m_device)
        libusb_unref_device(m_device);
    if (m_context)
        libusb_exit(m_context);
}

bool UsbTransport::find()
{
    if (m_device) {
        libusb_unref_device(m_device);
        m_device = nullptr;
    }
    // Two zero ids are what absent or unreadable settings give, so no search is made.
    if (m_vendorId == 0 && m_productId == 0)
        return false;
    if (!m_context && libusb_init(&m_context) != 0) {
        m_context = nullptr;
        return false;
    }
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0)
        return false;
    // Only the first adapter in the enumeration is used.
    for (ssize_t i = 0; i < count && !m_device; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == m_vendorId
            && desc.idProduct == m_productId)
            m_device = libusb_ref_device(list[i]);
    }
    // The 1 drops the list's own reference to each device; the extra one taken above keeps the
    // match alive.
    libusb_free_device_list(list, 1);
    return m_device != nullptr;
}

bool UsbTransport::open()
{
    if (!m_device)
        return false;
    if (libusb_open(m_device, &m_handle) != 0) {
        m_handle = nullptr;
        return false;
    }
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_active_config_descriptor(m_device, &config) != 0 || config->bNumInterfaces == 0
        || config->interface[0].num_altsetting == 0) {
        // The descriptor is null when fetching it failed, but must be freed when only the checks
        // on its contents did.
        if (config)
            libusb_free_config_descriptor(config);
        close();
        return false;
    }
    const libusb_interface_descriptor &alt = config->interface[0].altsetting[0];
    m_interface = alt.bInterfaceNumber;
    m_outEndpoint = m_inEndpoint = 0;
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor &ep = alt.endpoint[e];
        if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
            // Address 0 stands for "none yet", as no bulk endpoint has it; the first bulk endpoint
            // of each direction is kept.
            if (!m_inEndpoint)
                m_inEndpoint = ep.bEndpointAddress;
        } else if (!m_outEndpoint) {
            m_outEndpoint = ep.bEndpointAddress;
        }
    }
    libusb_free_config_descriptor(config);
    // Has to precede the claim, which is when libusb detaches a kernel driver; the release gives
    // the interface back to it.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    if (!m_inEndpoint || !m_outEndpoint || libusb_claim_interface(m_handle, m_interface) != 0) {
        // Tells close() that nothing was claimed, so that it closes the handle without a release.
        m_interface = -1;
        close();
        return false;
    }
    return true;
}

void UsbTransport::close()
{
    if (!m_handle)
        return;
    if (m_interface >= 0)
        libusb_release_interface(m_handle, m_interface);
    m_interface = -1;
    libusb_close(m_handle);
    m_handle = nullptr;
}

bool UsbTransport::write(const uint8_t *data, size_t length, size_t &written)
{
    written = 0;
    if (!m_handle)
        return false;
    int done = 0;
    const int r = libusb_bulk_transfer(m_handle, m_outEndpoint, const_cast<uint8_t *>(data), int(length), &done,
                                       WriteTimeoutMs);
    // Set on failure too: a transfer that timed out may have sent part of the data.
    written = size_t(done);
    return r == 0;
}

bool UsbTransport::read(uint8_t *data, size_t length, size_t &got)
{
    got = 0;
    if (!m_handle)
        return false;
    int done = 0;
    int r = libusb_bulk_transfer(m_handle, m_inEndpoint, data, int(length), &done, ReadTimeoutMs);
    got = size_t(done);
    // A block can take longer than the short wait: once data has begun, take the rest of it.
    if (r == LIBUSB_ERROR_TIMEOUT && got > 0 && got < length) {
        done = 0;
        r = libusb_bulk_transfer(m_handle, m_inEndpoint, data + got, int(length - got), &done, WriteTimeoutMs);
        got += size_t(done);
    }
    // A timeout counts as success, even after the long wait, so the caller has to look at got for
    // 0 or a partial count.
    return r == 0 || r == LIBUSB_ERROR_TIMEOUT;
}

uint32_t UsbTransport::tickMs()
{
    using namespace std::chrono;
    // The cut to 32 bits wraps after about 49.7 days. Unsigned subtraction still gives the elapsed
    // time: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace cardlib
