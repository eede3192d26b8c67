/*
 * Judges one device entry against the grid before it is stored and reports the first fault found
 * as a message code and a focus. The order of the checks decides which message wins: full list,
 * device number, duplicate number, address, duplicate address, port. With LAN off, a bad address
 * is no refusal; it only leaves ipValid false and the address empty.
 */
#include "devices/IVRListInput.h"

#include "devices/IVRListRules.h"

namespace devices {

namespace {

IVRListCheck refuse(int code, IVRListField focus, int ipBox = 0)
{
    IVRListCheck r;
    r.code = code;
    r.focus = focus;
    r.ipBox = ipBox;
    return r;
}

// Rows from 1 down to the first without a device number.
int filledRows(const QVector<IVRListGridRow> &rows)
{
    // Counting stops at the first gap, so rows below an empty one are not compared for duplicates.
    int n = 0;
    while (n < rows.size() && !rows.at(n).ivrNo.isEmpty())
        ++n;
    return n;
}

bool partValid(const QString &p)
{
    if (p.isEmpty() || p.size() > 3)
        return false;
    for (QChar c : p)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The length test above keeps toInt within 999, so it cannot overflow.
    return p.toInt() <= 255;
}

bool loopbackHost(const QStringList &parts, QString *normalised)
{
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = parts.value(i).toInt();
    if (v[0] != 127)
        return false;
    // The loopback network keeps the class A host rule: not its network or broadcast address.
    const auto edge = [](int x) { return x == 0 || x == 255; };
    if (edge(v[1]) && edge(v[2]) && edge(v[3]))
        return false;
    *normalised = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    return true;
}

} // namespace

IVRListCheck checkIVRInput(const QVector<IVRListGridRow> &rows, int maxRows, int activeRow, bool editMode, const IVRListInputBoxes &in)
{
    const int filled = filledRows(rows);
    // Only adding needs a free row. The size test comes first so that at(maxRows - 1) stays inside
    // the grid.
    if (!editMode && maxRows > 0 && rows.size() >= maxRows && !rows.at(maxRows - 1).ivrNo.isEmpty())
        return refuse(10, IVRListField::None);
    if (in.ivrNo.isEmpty())
        return refuse(2, IVRListField::IVRNo);
    if (!isValidIvrNo(in.ivrNo))
        return refuse(7, IVRListField::IVRNo);
    for (int r = 1; r <= filled; ++r) {
        // The row being edited holds its own old number and would otherwise be refused as its own
        // duplicate.
        if (editMode && r == activeRow)
            continue;
        if (rows.at(r - 1).ivrNo == in.ivrNo)
            return refuse(5, IVRListField::IVRNo);
    }

    bool ipValid = true;
    for (int i = 0; i < 4; ++i) {
        const QString part = in.ip.value(i);
        // With LAN on, the first bad box gets the focus: 10, empty, 0, 5 gives code 3 and box 1,
        // and 10, 300, 0, 5 gives code 8 and box 1.
        if (part.isEmpty() || !partValid(part)) {
            if (in.lanUse)
                return refuse(part.isEmpty() ? 3 : 8, IVRListField::IP, i);
            ipValid = false;
        }
    }
    QString address;
    if (ipValid) {
        const IpCheck ip = checkIpParts(in.ip, &address);
        if (ip != IpCheck::Ok && !(ip == IpCheck::NotHost && in.allowLoopback && loopbackHost(in.ip, &address))) {
            if (in.lanUse)
                return refuse(8, IVRListField::IP, 0);
            ipValid = false;
            address.clear();
        }
    }

    IVRListCheck ok;
    ok.ok = true;
    ok.ipValid = ipValid;
    ok.address = address;
    if (!in.lanUse)
        return ok;

    // Addresses are compared in their stored form, so 192.168.001.010 meets 192.168.1.10.
    for (int r = 1; r <= filled; ++r) {
        if (editMode && r == activeRow)
            continue;
        const IVRListGridRow &row = rows.at(r - 1);
        if (row.lanUse.isEmpty() || row.lanUse == QLatin1String("0"))
            continue;
        QString other;
        if (checkIp(row.ip, &other) != IpCheck::Ok)
            other = row.ip;
        if (!other.isEmpty() && other == address)
            return refuse(6, IVRListField::IP, 0);
    }

    if (!in.portVisible)
        return ok;
    if (in.port.isEmpty())
        return refuse(4, IVRListField::Port);
    if (!parsePort(in.port, nullptr))
        return refuse(9, IVRListField::Port);
    return ok;
}

} // namespace devices
