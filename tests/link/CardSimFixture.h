#pragma once

// The simulated adapter plugged into the built card library for one test, and that library linked
// into the test's program folder, where the card control loads it from. The link points at the one
// built file, so the control's dlopen finds the instance the transport was plugged into.

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimTransport.h"

#include "cardlib/ZKAC9286.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class CardSim {
public:
    explicit CardSim(const QString &appDir)
    {
        m_lib = dlopen(ZKAC9286_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            throw std::runtime_error(dlerror());
        m_setTransport = reinterpret_cast<SetTransport>(dlsym(m_lib, "zkaTestSetTransport"));
        m_setTransport(&transport);
        QFile::link(QStringLiteral(ZKAC9286_LIBRARY_PATH), appDir + QStringLiteral("/libZKAC9286.so"));
    }
    ~CardSim()
    {
        m_setTransport(nullptr);
        dlclose(m_lib);
    }
    CardSim(const CardSim &) = delete;
    CardSim &operator=(const CardSim &) = delete;

    // An export of the library, for setting a card up as the device would have left it.
    template <typename Fn>
    Fn fn(const char *name) const
    {
        return reinterpret_cast<Fn>(dlsym(m_lib, name));
    }

    // A fresh 16 MB card (32 pages a block), formatted as kind ('M', 'S') or left blank (0).
    std::shared_ptr<cardsim::CardImage> insert(char kind, std::uint8_t chip = 0x73)
    {
        auto card = std::make_shared<cardsim::CardImage>(chip);
        adapter.insert(card);
        if (kind && fn<ZkaCardFormatFn>("zkaCardFormat")(kind) != ZKA_OK)
            throw std::runtime_error("format failed");
        return card;
    }
    void remove() { adapter.remove(); }

    std::vector<std::uint8_t> kanri(int owner, std::uint32_t length, char kind) const
    {
        std::vector<std::uint8_t> buf(ZKA_KANRI_BUFFER);
        fn<ZkaReadKanriFn>("zkaReadKanri")(owner, buf.data(), length, kind);
        buf.resize(length ? length : 5120);
        return buf;
    }
    int writeKanri(int owner, std::vector<std::uint8_t> buf, char kind) const
    {
        const auto length = std::uint32_t(buf.size());
        buf.resize(ZKA_KANRI_BUFFER);
        return fn<ZkaWriteKanriFn>("zkaWriteKanri")(owner, buf.data(), length, kind);
    }

    cardsim::AdapterSim adapter;
    cardsim::SimTransport transport{adapter};

private:
    using SetTransport = void (*)(cardlib::Transport *);
    void *m_lib = nullptr;
    SetTransport m_setTransport = nullptr;
};
