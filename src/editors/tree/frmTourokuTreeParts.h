#pragma once

#include "registration/TransListClass.h"

#include <QVariant>

// What the parts of the tree editor (frmTourokuTree*.cpp) share; nothing else uses it.
namespace editors::tree::parts {

// The operation setting that lets the tree kind play an arrival guidance.
constexpr int TS_TREE_RING_TONE = 312;

// A failed read has shown its box already; it shows as no destination.
inline registration::TransListItem lookUp(registration::TransListClass &list, int n)
{
    const auto r = list.TransGet(quint8(n));
    return r ? r.value() : registration::TransListItem{};
}

// A stored guidance choice 0-11; anything else is none.
inline int guidanceIndex(const QVariant &v)
{
    const int n = v.toInt();
    return n >= 0 && n <= 11 ? n : 0;
}

} // namespace editors::tree::parts
