#pragma once
// The simulated card adapter of the card targets: one for the whole run, and the transport through
// which the card library reaches it (handed over with zkaTestSetTransport).

#include "AdapterSim.h"
#include "SimTransport.h"

namespace fuzz {

inline cardsim::AdapterSim &adapter()
{
    static cardsim::AdapterSim a;
    return a;
}

inline cardsim::SimTransport &transport()
{
    static cardsim::SimTransport t{adapter()};
    return t;
}

} // namespace fuzz
