/*
 * Pins what checkIVRInput decides about one typed device entry: accepted, with an address to
 * store, or refused, with a message code and the field to focus. The helpers build its two inputs,
 * a padded grid of stored rows and a set of entry boxes, and the tests add a row limit, an active
 * row counted from 1 and an edit flag. Inputs with two faults fix the order of the checks, because
 * the code must be that of the earlier step. The tests share just the constant rows in kTwo, so
 * they can run in any order.
 */
#include "devices/IVRListInput.h"

#include <gtest/gtest.h>

using namespace devices;

namespace {

// A grid of maxRows rows with the given entries from row 1.
QVector<IVRListGridRow> grid(const QVector<IVRListGridRow> &entries, int maxRows = 1000)
{
    // The copy is filled up with default rows, whose empty number marks them as free. More entries
    // than maxRows would be cut off by the resize.
    QVector<IVRListGridRow> rows = entries;
    rows.resize(maxRows);
    return rows;
}

IVRListInputBoxes boxes(const QString &no, const QString &ip, bool lan, bool portVisible = false, const QString &port = QString())
{
    // allowLoopback keeps its default here; the service-mode test switches it on itself.
    IVRListInputBoxes b;
    b.ivrNo = no;
    // Empty parts are kept, so "10.1..1" becomes 10, 1, empty, 1 and the gap stays in box 2.
    b.ip = ip.split(QLatin1Char('.'));
    // Short input is padded to four boxes: "10.1" gives 10, 1 and two empty ones.
    while (b.ip.size() < 4)
        b.ip << QString();
    b.lanUse = lan;
    b.portVisible = portVisible;
    b.port = port;
    return b;
}

const QVector<IVRListGridRow> kTwo{{QStringLiteral("001"), QStringLiteral("1"), QStringLiteral("192.168.1.10")},
                                   {QStringLiteral("005"), QStringLiteral("0"), QStringLiteral("192.168.1.20")}};

struct Case {
    const char *what;
    bool editMode;
    // Counted from 1. With kTwo loaded, row 3 is the first free one, which is why the add cases
    // use it.
    int activeRow;
    IVRListInputBoxes in;
    int code; // -1: accepted
    IVRListField focus;
    // Compared only when the focus is on the address; elsewhere the 0 is a filler.
    int ipBox;
    const char *address; // stored address when accepted
};

} // namespace

// The checks in their order: each case fails at the first step it breaks, with that step's
// message and focus; accepted input comes with the address to store.
TEST(IVRListInput, CheckTable)
{
    const Case cases[] = {
        {"number empty", false, 3, boxes("", "10.0.0.1", true), 2, IVRListField::IVRNo, 0, ""},
        {"one digit", false, 3, boxes("7", "10.0.0.1", true), 7, IVRListField::IVRNo, 0, ""},
        {"three digits pass", false, 3, boxes("007", "10.0.0.1", true), -1, IVRListField::None, 0, "10.0.0.1"},
        {"duplicate number on add", false, 3, boxes("005", "", false), 5, IVRListField::IVRNo, 0, ""},
        {"own number on edit", true, 2, boxes("005", "", false), -1, IVRListField::None, 0, ""},
        {"other's number on edit", true, 2, boxes("001", "", false), 5, IVRListField::IVRNo, 0, ""},
        {"number checked before address", false, 3, boxes("1", "", true), 7, IVRListField::IVRNo, 0, ""},
        {"address box 0 empty", false, 3, boxes("010", "", true), 3, IVRListField::IP, 0, ""},
        {"address box 2 empty", false, 3, boxes("010", "10.1..1", true), 3, IVRListField::IP, 2, ""},
        {"box 1 above 255", false, 3, boxes("010", "10.256.0.1", true), 8, IVRListField::IP, 1, ""},
        {"box 1 bad before box 2 empty", false, 3, boxes("010", "10.999..1", true), 8, IVRListField::IP, 1, ""},
        {"box 3 not digits", false, 3, boxes("010", "10.1.1.a", true), 8, IVRListField::IP, 3, ""},
        {"network address", false, 3, boxes("010", "10.0.0.0", true), 8, IVRListField::IP, 0, ""},
        {"partial without LAN", false, 3, boxes("010", "10.1", false), -1, IVRListField::None, 0, ""},
        {"bad without LAN", false, 3, boxes("010", "127.0.0.1", false), -1, IVRListField::None, 0, ""},
        {"valid without LAN is stored", false, 3, boxes("010", "192.168.001.010", false), -1, IVRListField::None, 0, "192.168.1.10"},
        {"duplicate address", false, 3, boxes("010", "192.168.1.10", true), 6, IVRListField::IP, 0, ""},
        {"duplicate in its other form", false, 3, boxes("010", "192.168.001.010", true), 6, IVRListField::IP, 0, ""},
        {"non-LAN device's address is free", false, 3, boxes("010", "192.168.1.20", true), -1, IVRListField::None, 0, "192.168.1.20"},
        {"own address on edit", true, 1, boxes("001", "192.168.1.10", true), -1, IVRListField::None, 0, "192.168.1.10"},
        {"port hidden: not checked", false, 3, boxes("010", "10.0.0.1", true, false, "x"), -1, IVRListField::None, 0, "10.0.0.1"},
        {"port empty", false, 3, boxes("010", "10.0.0.1", true, true, ""), 4, IVRListField::Port, 0, ""},
        {"port above 65535", false, 3, boxes("010", "10.0.0.1", true, true, "65536"), 9, IVRListField::Port, 0, ""},
        {"port not digits", false, 3, boxes("010", "10.0.0.1", true, true, "6a"), 9, IVRListField::Port, 0, ""},
        {"port 0", false, 3, boxes("010", "10.0.0.1", true, true, "0"), -1, IVRListField::None, 0, "10.0.0.1"},
        {"port 65535", false, 3, boxes("010", "10.0.0.1", true, true, "65535"), -1, IVRListField::None, 0, "10.0.0.1"},
        {"port not checked without LAN", false, 3, boxes("010", "", false, true, ""), -1, IVRListField::None, 0, ""},
    };
    const auto rows = grid(kTwo);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const IVRListCheck r = checkIVRInput(rows, 1000, c.activeRow, c.editMode, c.in);
        EXPECT_EQ(r.ok, c.code == -1);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.focus, c.focus);
        if (c.focus == IVRListField::IP) {
            EXPECT_EQ(r.ipBox, c.ipBox);
        }
        if (r.ok) {
            EXPECT_EQ(r.address, QString::fromUtf8(c.address));
            // Without LAN use an incomplete or refused address is still accepted as input, but
            // nothing is stored and ipValid must be false.
            EXPECT_EQ(r.ipValid, !r.address.isEmpty());
        }
    }
}

// The host rule on the first box: network, broadcast, loopback and multicast addresses are refused.
TEST(IVRListInput, HostAddressRule)
{
    const struct {
        const char *ip;
        bool ok;
    } cases[] = {
        {"10.0.0.0", false}, {"10.255.0.255", false}, {"172.16.0.0", false}, {"192.168.1.255", false}, {"127.0.0.1", false},
        {"230.1.1.1", false}, {"0.1.2.3", false},     {"192.168.1.0", false}, {"172.16.255.255", false},
        {"10.0.0.1", true},  {"172.16.0.1", true},    {"192.168.1.1", true}, {"126.0.1.0", true}, {"191.1.0.255", false}, {"191.1.1.0", true},
        {"223.1.1.1", true},
    };
    // An empty grid, so no duplicate can cause the refusal.
    const auto rows = grid({});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ip);
        const IVRListCheck r = checkIVRInput(rows, 1000, 1, false, boxes("001", QString::fromUtf8(c.ip), true));
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.code, 8);
            EXPECT_EQ(r.ipBox, 0);
        }
    }
}

// With row 1000 filled, adding is refused before any other check; editing is not.
TEST(IVRListInput, FullListRefusesAddFirst)
{
    QVector<IVRListGridRow> rows;
    // Fills ten rows with the numbers 000 to 009; the limit of 10 is passed to the check below in
    // place of 1000.
    for (int i = 0; i < 10; ++i)
        rows.push_back({QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("0"), QString()});
    // The empty number would give code 2 by itself, so code 10 proves that the full list is
    // noticed first.
    const IVRListCheck add = checkIVRInput(rows, 10, 10, false, boxes("", "", false));
    EXPECT_FALSE(add.ok);
    EXPECT_EQ(add.code, 10);
    EXPECT_EQ(add.focus, IVRListField::None);
    // Row 10 holds 009, so this edit keeps the device's own number.
    const IVRListCheck edit = checkIVRInput(rows, 10, 10, true, boxes("009", "", false));
    EXPECT_TRUE(edit.ok);
    // Nine of ten rows: room for one more.
    rows[9].ivrNo.clear();
    EXPECT_TRUE(checkIVRInput(rows, 10, 10, false, boxes("100", "", false)).ok);
}

// Service mode takes a loopback host, for a device simulated on this PC; nowhere else.
TEST(IVRListInput, LoopbackOnlyInServiceMode)
{
    const auto rows = grid({});
    IVRListInputBoxes in = boxes("001", "127.000.000.001", true, true, "60061");
    EXPECT_EQ(checkIVRInput(rows, 1000, 1, false, in).code, 8);
    // Nothing else changes from the refused call, so the flag alone makes the difference.
    in.allowLoopback = true;
    const IVRListCheck r = checkIVRInput(rows, 1000, 1, false, in);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.address, QStringLiteral("127.0.0.1"));
    in.ip = QStringList{"127", "0", "0", "0"};
    EXPECT_EQ(checkIVRInput(rows, 1000, 1, false, in).code, 8);
    in.ip = QStringList{"0", "0", "0", "1"};
    EXPECT_EQ(checkIVRInput(rows, 1000, 1, false, in).code, 8);
}
