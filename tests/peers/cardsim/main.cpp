// cardsim: the simulated card adapter as a program, reached by libZKAC9286.so through
// ZKAC9286_TRANSPORT=sim:<socket>. Commands on standard input: insert, remove, save, detach,
// attach, status, quit. The card image file is saved on remove, save and at the end.

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimServer.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Set by the signal handler and handed to server.run as its stop flag, so that SIGINT or SIGTERM
// can still lead to the final save at the end of main.
std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: cardsim --socket PATH --card IMAGE [--chip CODE[,CODE2]] [--bad BLOCK,...]\n"
                 "               [--removed] [--firmware VERSION] [--delay MS]\n"
                 "  --chip      device codes of a new card (default 0x75: 32 MB, 32 pages a block)\n"
                 "  --bad       bad blocks of a new card\n"
                 "  --removed   start with the card out of the adapter\n"
                 "  --delay     milliseconds each command or data write takes\n"
                 "stdin: insert | remove | save | detach | attach | status | quit\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string socketPath, imagePath, chips = "0x75", bad;
    bool removed = false;
    unsigned firmware = 0x0102;
    unsigned delayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the word after the option and moves i past it, so the loop does not read it as an
        // option. An option at the very end gives an empty string: --socket then ends in the usage
        // text, --delay counts as 0.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--socket")
            socketPath = value();
        else if (a == "--card")
            imagePath = value();
        else if (a == "--chip")
            chips = value();
        else if (a == "--bad")
            bad = value();
        else if (a == "--removed")
            removed = true;
        else if (a == "--delay")
            delayMs = unsigned(std::strtoul(value().c_str(), nullptr, 0));
        else if (a == "--firmware")
            firmware = unsigned(std::strtoul(value().c_str(), nullptr, 0));
        else {
            usage();
            return 2;
        }
    }
    if (socketPath.empty() || imagePath.empty()) {
        usage();
        return 2;
    }

    // Shared with the adapter, so the card outlives its removal and can be saved or inserted
    // again.
    auto card = std::make_shared<cardsim::CardImage>();
    // The chip codes and bad blocks are used only when no image can be loaded; a loaded card keeps
    // its own.
    if (!cardsim::CardImage::load(imagePath, *card)) {
        std::istringstream codes(chips);
        std::string c1, c2;
        // "0x73,0x73" describes two chips. Without a comma c2 stays empty and the second code
        // becomes 0xFF.
        std::getline(codes, c1, ',');
        std::getline(codes, c2, ',');
        card = std::make_shared<cardsim::CardImage>(uint8_t(std::strtoul(c1.c_str(), nullptr, 0)),
                                                    c2.empty() ? 0xFF : uint8_t(std::strtoul(c2.c_str(), nullptr, 0)));
        std::istringstream blocks(bad);
        std::string b;
        // Empty entries, as in "7,,12", are skipped because strtoul would read them as 0 and mark
        // block 0 bad.
        while (std::getline(blocks, b, ','))
            if (!b.empty())
                card->setBad(uint32_t(std::strtoul(b.c_str(), nullptr, 0)));
        std::printf("new card: %u blocks of %u pages\n", card->blocks(), card->pagesPerBlock());
    }

    cardsim::AdapterSim adapter;
    adapter.setFirmwareVersion(uint16_t(firmware));
    if (!removed)
        adapter.insert(card);
    cardsim::SimServer server(adapter, socketPath);
    server.delayMs = delayMs;
    if (!server.listen()) {
        std::fprintf(stderr, "cardsim: cannot listen on %s\n", socketPath.c_str());
        return 1;
    }
    // Installed only once the server listens; a signal before this ends the process by default,
    // without a save.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("cardsim: listening on %s (export ZKAC9286_TRANSPORT=sim:%s)\n", socketPath.c_str(),
                socketPath.c_str());
    // Standard output is buffered in full when it is a pipe, so a script waiting for this line
    // would not see it without the flush.
    std::fflush(stdout);

    // A failed save is reported but does not stop the simulator, so a later save can still
    // succeed.
    auto save = [&] {
        if (!card->save(imagePath))
            std::fprintf(stderr, "cardsim: cannot save %s\n", imagePath.c_str());
    };
    server.run(g_stop, STDIN_FILENO, [&](const std::string &line) {
        if (line == "insert") {
            adapter.insert(card);
        } else if (line == "remove") {
            adapter.remove();
            save();
        } else if (line == "save") {
            save();
        } else if (line == "detach") {
            server.attached = false;
        } else if (line == "attach") {
            server.attached = true;
        } else if (line == "status") {
            std::printf("adapter %s, card %s, %llu commands, %llu writes into unerased pages\n",
                        server.attached.load() ? "attached" : "detached", adapter.card() ? "in" : "out",
                        static_cast<unsigned long long>(adapter.stats().commands),
                        static_cast<unsigned long long>(adapter.violations()));
        } else if (line == "quit") {
            // False ends the run loop and true keeps it going; the save after the loop then covers
            // quit too.
            return false;
        } else if (!line.empty()) {
            std::printf("commands: insert remove save detach attach status quit\n");
        }
        std::fflush(stdout);
        return true;
    });
    // Runs whether the card is in or out, since card still holds it after a remove.
    save();
    // Status 3 tells a calling script that pages were written without an erase, apart from 1 for a
    // failed listen and 2 for wrong usage.
    return adapter.violations() == 0 ? 0 : 3;
}
