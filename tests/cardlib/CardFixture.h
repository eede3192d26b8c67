/*
 * Runs card tests against simulated hardware: SetUp inserts a new card image and points the
 * library at the simulated transport, and TearDown detaches the library and checks the adapter.
 * The library is pointed at a member of the fixture, so it must be detached before the fixture is
 * destroyed. Tests damage or inspect the image through card and keep their files in dir.
 */
#pragma once

// A simulated adapter and card plugged into libZKAC9286.so for one test, and file helpers.

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimTransport.h"

#include "cardlib/ZKAC9286.h"
#include "cardlib/ZKATest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CardTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // SetUp runs after construction, so a derived chipCode() is honoured here; a call from the
        // constructor would miss it.
        card = std::make_shared<cardsim::CardImage>(chipCode());
        adapter.insert(card);
        zkaTestSetTransport(&transport);
    }
    void TearDown() override
    {
        zkaTestSetTransport(nullptr);
        zkaSetMessagePump(nullptr, nullptr);
        EXPECT_EQ(adapter.violations(), 0u) << "a page was written without an erase";
        EXPECT_FALSE(transport.isOpen()) << "the adapter was left open";
    }
    virtual uint8_t chipCode() const { return 0x73; } // 16 MB, 32 pages a block

    // Puts a fresh card of the given chip into the adapter.
    void newCard(uint8_t code1, uint8_t code2 = 0xFF)
    {
        card = std::make_shared<cardsim::CardImage>(code1, code2);
        // The adapter must hold the same image as card, or bad marks set through card would not
        // reach the library.
        adapter.insert(card);
    }

    std::string path(const std::string &name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    static void writeFile(const std::string &p, const std::vector<uint8_t> &bytes)
    {
        std::FILE *f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }
    static void writeText(const std::string &p, const std::string &text)
    {
        writeFile(p, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static std::vector<uint8_t> readFile(const std::string &p)
    {
        std::vector<uint8_t> bytes;
        std::FILE *f = std::fopen(p.c_str(), "rb");
        // A file that cannot be opened gives the same empty vector as an empty one; exists() tells
        // them apart.
        if (!f)
            return bytes;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        return bytes;
    }
    static bool exists(const std::string &p)
    {
        std::FILE *f = std::fopen(p.c_str(), "rb");
        if (f)
            std::fclose(f);
        return f != nullptr;
    }
    static std::vector<uint8_t> pattern(size_t n, uint32_t seed)
    {
        std::vector<uint8_t> v(n);
        uint32_t x = seed * 2654435761u + 1;
        for (auto &b : v) {
            // Wraps at 32 bits, and bits 16 to 23 are taken because the low bits repeat soon. Seed
            // 0 starts x at 1, this step gives 1103527590, and the first byte is 0xC6.
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        return v;
    }
    // The management block as the card holds it (through the library).
    std::vector<uint8_t> kanri(int kind)
    {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        EXPECT_EQ(zkaReadKanri(OWNER_KANRI, buf.data(), 0, kind), ZKA_OK);
        return buf;
    }
    // Low byte first, so 0x00 0x04 reads as 1024; the caller keeps at + 1 inside b.
    static unsigned le16(const std::vector<uint8_t> &b, size_t at) { return unsigned(b[at] | b[at + 1] << 8); }

    // Declared before transport, which is built from it and is destroyed first.
    cardsim::AdapterSim adapter;
    cardsim::SimTransport transport{adapter};
    std::shared_ptr<cardsim::CardImage> card;
    QTemporaryDir dir;
};

// A card formatted as Kind ('S' data card, 'M' message card) before each test.
template <char Kind>
class FormattedCardTest : public CardTest {
protected:
    void SetUp() override
    {
        // Formatting needs the transport this sets; if the format fails, gtest skips the test body
        // but still runs TearDown.
        CardTest::SetUp();
        ASSERT_EQ(zkaCardFormat(Kind), ZKA_OK);
    }
};
