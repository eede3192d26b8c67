/*
 * Opens the card library once for each absolute path and turns every wrapper method into a call
 * through a function pointer looked up by export name. The constructor does all the binding and
 * registers the event pump; afterwards a method bumps the shared call counter and returns either
 * the export's own result or ZKA_ERR_NO_ADAPTER when its pointer is null. A failed load still
 * yields a usable object, so callers can test the result code of a call and need no separate load
 * check.
 */
#include "link/ZkaLibrary.h"

#include <map>
#include <memory>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include "platform/AppPath.h"

Q_LOGGING_CATEGORY(lcZka, "rud.link.zka")

namespace lanlink {

namespace {

// Between card blocks the library runs this, so the card watch, the progress window and the
// screens stay live during a long operation on the one user-interface thread.
void pumpEvents(void *)
{
    // Slots run from here while a card call is still on the stack, so a handler may enter this
    // class again before the first call has returned. The instance test covers calls made when no
    // application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QByteArray nameBytes(const QString &fileName) { return QFile::encodeName(fileName); }

} // namespace

ZkaLibrary &ZkaLibrary::at(const QString &absolutePath)
{
    static std::map<QString, std::unique_ptr<ZkaLibrary>> libraries;
    // A new path gets an empty slot, so null means first use. An object whose load failed stays in
    // its slot too, and later requests for that path return it without another try.
    auto &slot = libraries[absolutePath];
    if (!slot)
        slot.reset(new ZkaLibrary(absolutePath));
    return *slot;
}

ZkaLibrary &ZkaLibrary::ofProgramFolder() { return at(platform::appFile(QStringLiteral("libZKAC9286.so"))); }

template <typename Fn>
Fn ZkaLibrary::bind(const char *name) const
{
    // Without the handle test, dlsym could search the whole process, since glibc defines
    // RTLD_DEFAULT as a null handle. A failed load is logged once by the constructor, so the
    // missing names are not logged again here.
    void *symbol = m_handle ? dlsym(m_handle, name) : nullptr;
    if (m_handle && !symbol)
        qCWarning(lcZka) << "export not found:" << name;
    return reinterpret_cast<Fn>(symbol);
}

ZkaLibrary::ZkaLibrary(const QString &absolutePath) : m_path(absolutePath)
{
    // A relative name would go through the search path: refuse it.
    if (!absolutePath.startsWith(QLatin1Char('/'))) {
        qCWarning(lcZka) << "card library path is not absolute:" << absolutePath;
        // Every function pointer is still null at this point, so each wrapper answers
        // ZKA_ERR_NO_ADAPTER.
        return;
    }
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a card operation;
    // RTLD_LOCAL keeps the library's symbols from resolving names in libraries loaded later.
    m_handle = dlopen(nameBytes(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        qCWarning(lcZka) << "card library not loaded:" << dlerror();
        return;
    }
    m_firmVerGet = bind<ZkaFirmVerGetFn>("zkaFirmVerGet");
    m_cardStatus = bind<ZkaCardStatusFn>("zkaCardStatus");
    m_cardFormat = bind<ZkaCardFormatFn>("zkaCardFormat");
    m_readMessage = bind<ZkaReadMessageFn>("zkaReadMessage");
    m_readMessageNaiyou = bind<ZkaReadMessageNaiyouFn>("zkaReadMessageNaiyou");
    m_writeMessage = bind<ZkaWriteMessageFn>("zkaWriteMessage");
    m_writeMessageNaiyou = bind<ZkaWriteMessageNaiyouFn>("zkaWriteMessageNaiyou");
    m_readTouroku = bind<ZkaReadTourokuFn>("zkaReadTouroku");
    m_writeTouroku = bind<ZkaWriteTourokuFn>("zkaWriteTouroku");
    m_readMessageData = bind<ZkaReadMessageDataFn>("zkaReadMessageData");
    m_readBlockData = bind<ZkaReadBlockDataFn>("zkaReadBlockData");
    m_writeBlockData = bind<ZkaWriteBlockDataFn>("zkaWriteBlockData");
    m_readSyukei = bind<ZkaReadSyukeiFn>("zkaReadSyukei");
    m_getStatus = bind<ZkaGetStatusFn>("zkaGetStatus");
    m_cancel = bind<ZkaCancelFn>("zkaCancel");
    m_readProgVer = bind<ZkaReadProgVerFn>("zkaReadProgVer");
    // The pump is optional: without this export the other calls still work.
    if (auto setPump = bind<ZkaSetMessagePumpFn>("zkaSetMessagePump"))
        setPump(pumpEvents, nullptr);
}

// The macro returns from the method around it, so nothing after it runs. The count rises before
// the null test, so calls without an adapter count too.
#define ZKA_CALL(fn, ...)                 \
    do {                                  \
        ++m_calls;                        \
        if (!fn)                          \
            return ZKA_ERR_NO_ADAPTER;    \
        return fn(__VA_ARGS__);           \
    } while (0)

int32_t ZkaLibrary::cardStatus()
{
    int32_t blockBytes = 0;
    ZKA_CALL(m_cardStatus, &blockBytes);
}

int32_t ZkaLibrary::firmVerGet(int32_t &version) { ZKA_CALL(m_firmVerGet, &version); }

// The cast through uint8_t stops sign extension: where char is signed, byte 0xB1 arrives as 177,
// not -79.
int32_t ZkaLibrary::cardFormat(char kind) { ZKA_CALL(m_cardFormat, int32_t(uint8_t(kind))); }

// The encoded name is a temporary that lives until the export returns.
int32_t ZkaLibrary::readMessage(int ch, const QString &fileName) { ZKA_CALL(m_readMessage, ch, nameBytes(fileName).constData()); }

int32_t ZkaLibrary::readMessageNaiyou(int ch, uint8_t *buf512) { ZKA_CALL(m_readMessageNaiyou, ch, buf512, ""); }

int32_t ZkaLibrary::writeMessage(int ch, const QString &fileName) { ZKA_CALL(m_writeMessage, ch, nameBytes(fileName).constData()); }

int32_t ZkaLibrary::writeMessageNaiyou(int ch, const uint8_t *data512) { ZKA_CALL(m_writeMessageNaiyou, ch, data512, ""); }

int32_t ZkaLibrary::readTouroku(int owner, const QString &fileName) { ZKA_CALL(m_readTouroku, owner, nameBytes(fileName).constData()); }

int32_t ZkaLibrary::writeTouroku(int owner, const QString &fileName) { ZKA_CALL(m_writeTouroku, owner, nameBytes(fileName).constData()); }

int32_t ZkaLibrary::readMessageData(int ch, int piece, uint8_t *buf, int32_t &bytes) { ZKA_CALL(m_readMessageData, ch, piece, buf, &bytes); }

int32_t ZkaLibrary::readBlockData(const QString &fileName, char kind)
{
    ZKA_CALL(m_readBlockData, nameBytes(fileName).constData(), int32_t(uint8_t(kind)));
}

int32_t ZkaLibrary::writeBlockData(const QString &fileName, const uint16_t *writeFlags, char kind)
{
    ZKA_CALL(m_writeBlockData, nameBytes(fileName).constData(), writeFlags, int32_t(uint8_t(kind)));
}

int32_t ZkaLibrary::readSyukei(int kind, const QString &fileName) { ZKA_CALL(m_readSyukei, kind, nameBytes(fileName).constData()); }

int32_t ZkaLibrary::getStatus(int32_t &total, int32_t &done)
{
    // Cleared first, so a missing export leaves 0 of 0 and not the caller's old numbers.
    total = done = 0;
    ZKA_CALL(m_getStatus, &total, &done);
}

int32_t ZkaLibrary::cancel() { ZKA_CALL(m_cancel); }

int32_t ZkaLibrary::readProgVer(int owner, uint8_t *version3) { ZKA_CALL(m_readProgVer, owner, version3); }

#undef ZKA_CALL

} // namespace lanlink
