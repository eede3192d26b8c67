// cardformat: formats a card image file of cardsim as a message card (M) or a registration and
// tally card (S) through the card library, as the device does with a new card. The programs refuse
// an unformatted card; this gives the simulated adapter a card they accept.
//   cardformat --card FILE --kind M|S      (a missing FILE becomes a new 32 MB card)

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimTransport.h"

#include "cardlib/ZKAC9286.h"
#include "cardlib/ZKATest.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    std::string path;
    char kind = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--card") == 0)
            path = argv[i + 1];
        else if (std::strcmp(argv[i], "--kind") == 0)
            kind = argv[i + 1][0];
    }
    if (path.empty() || (kind != 'M' && kind != 'S')) {
        std::fprintf(stderr, "usage: cardformat --card FILE --kind M|S\n");
        return 2;
    }
    auto card = std::make_shared<cardsim::CardImage>();
    if (!cardsim::CardImage::load(path, *card))
        std::printf("new card: %u blocks of %u pages\n", card->blocks(), card->pagesPerBlock());
    cardsim::AdapterSim adapter;
    adapter.insert(card);
    cardsim::SimTransport transport(adapter);
    zkaTestSetTransport(&transport);
    const int result = zkaCardFormat(kind);
    zkaTestSetTransport(nullptr);
    if (result != ZKA_OK) {
        std::fprintf(stderr, "cardformat: the library answered %d\n", result);
        return 1;
    }
    if (!card->save(path)) {
        std::fprintf(stderr, "cardformat: %s could not be written\n", path.c_str());
        return 1;
    }
    std::printf("formatted as %c: %s\n", kind, path.c_str());
    return 0;
}
