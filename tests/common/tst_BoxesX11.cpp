// Boxes and the progress window as the operator sees them under openbox on a loaded machine: each
// shown by a program of its own (boxhelper), a fresh process every round, and watched from outside
// from before its first map. Each stands centred on its window and whole on the screen with the
// frame the manager gave it, where it was first mapped and at its final size from then on.
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

namespace {

QString rectText(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

} // namespace

class tst_BoxesX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;
    std::unique_ptr<testsupport::BusyCore> m_load;

    // The helper's next line "<kind> <window>"; the window, 0 when none came.
    static xcb_window_t next(QProcess &p, const char *kind)
    {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(testsupport::waitBoundMs(30000)))
                return 0;
        const QList<QByteArray> words = p.readLine().trimmed().split(' ');
        if (words.size() != 2 || words[0] != kind)
            return 0;
        return xcb_window_t(words[1].toULong());
    }

    bool managed(xcb_window_t w) const { return m_x.wmState(w) == 1 && m_x.viewable(w) && m_x.frameRect(w).isValid(); }

    // A window of the helper watched from before its map: once the manager has it, it stands on
    // its owner, and it has stood there, at its final size, since it was first mapped. What is wrong.
    QString watchedWindow(xcb_window_t w, xcb_window_t owner)
    {
        const QPoint centre = m_x.frameRect(owner).center();
        if (!QTest::qWaitFor([&] { return managed(w); }, testsupport::waitBoundMs(10000)))
            return QStringLiteral("not managed (WM_STATE %1)").arg(m_x.wmState(w));
        // The manager's own moves of a window it has just framed are done at once.
        if (!QTest::qWaitFor([&] { return m_x.misplaced(w, centre).isEmpty(); }, testsupport::waitBoundMs(2000)))
            return m_x.misplaced(w, centre);
        const QRect client = m_x.clientRect(w);
        const auto notices = m_x.drain(w);
        QString wrong;
        for (const QRect &r : notices.placed)
            if (r != client)
                wrong += QStringLiteral("placed at %1 before %2; ").arg(rectText(r), rectText(client));
        for (const QSize &s : notices.sizesMapped)
            if (s != client.size())
                wrong += QStringLiteral("mapped at %1x%2, then %3x%4; ").arg(s.width()).arg(s.height()).arg(client.width()).arg(client.height());
        const auto asked = m_x.askedPosition(w);
        if (!asked.user && !asked.program)
            wrong += QStringLiteral("no position asked; ");
        else if (asked.at != client.topLeft())
            wrong += QStringLiteral("asked for %1,%2, stands at %3,%4; ").arg(asked.at.x()).arg(asked.at.y()).arg(client.x()).arg(client.y());
        return wrong;
    }

    // Starts the helper and waits for its frame to be managed; the frame's window.
    xcb_window_t startHelper(QProcess &p, const QString &scenario)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(BOXHELPER), {scenario});
        if (!p.waitForStarted(testsupport::waitBoundMs(30000)))
            return 0;
        const xcb_window_t owner = next(p, "owner");
        if (!owner || !QTest::qWaitFor([&] { return managed(owner); }, testsupport::waitBoundMs(20000)))
            return 0;
        p.write("go\n");
        return owner;
    }

    // Each box the helper shows is watched from before its map and then answered.
    QString boxes(QProcess &p, xcb_window_t owner, int count)
    {
        QString wrong;
        for (int i = 1; i <= count; ++i) {
            const xcb_window_t box = next(p, "box");
            if (!box)
                return wrong + QStringLiteral("box %1 not shown; ").arg(i);
            m_x.watch(box);
            p.write("go\n");
            const QString w = watchedWindow(box, owner);
            if (!w.isEmpty())
                wrong += QStringLiteral("box %1: %2; ").arg(i).arg(w);
            p.write("answer\n");
        }
        return wrong;
    }

private slots:
    void initTestCase() { m_load = std::make_unique<testsupport::BusyCore>(); }
    void cleanupTestCase() { m_load.reset(); }

    // The first box of a new process as a later one (the question that starts the collector and
    // the one that ends it), in several fresh processes.
    void firstBoxOfAProcess()
    {
        QString wrong;
        for (int round = 1; round <= 4; ++round) {
            QProcess p;
            const xcb_window_t owner = startHelper(p, QStringLiteral("first"));
            QVERIFY2(owner, "the helper's frame was not managed");
            const QString w = boxes(p, owner, 2);
            if (!w.isEmpty())
                wrong += QStringLiteral("round %1: %2\n").arg(round).arg(w);
            QVERIFY(p.waitForFinished(testsupport::waitBoundMs(30000)));
            QCOMPARE(p.exitCode(), 0);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void boxAfterTheProgress_data()
    {
        QTest::addColumn<bool>("otherActive");
        QTest::newRow("the frame's window active") << false;
        QTest::newRow("another program's window active") << true;
    }

    // The leftover build: its progress window stands on the frame; the completion box shown as
    // soon as the progress window closes stands on the frame too, whichever window the manager
    // activates meanwhile (the collector's window beside it, say).
    void boxAfterTheProgress()
    {
        QFETCH(bool, otherActive);
        QString wrong;
        for (int round = 1; round <= 3; ++round) {
            QProcess p;
            const xcb_window_t owner = startHelper(p, QStringLiteral("progress"));
            QVERIFY2(owner, "the helper's frame was not managed");
            const xcb_window_t progress = next(p, "progress");
            QVERIFY(progress);
            m_x.watch(progress);
            p.write("go\n");
            const QString w = watchedWindow(progress, owner);
            if (!w.isEmpty())
                wrong += QStringLiteral("round %1: progress: %2\n").arg(round).arg(w);
            if (otherActive)
                QVERIFY(m_x.activateOtherClient());
            p.write("close\n");
            const QString b = boxes(p, owner, 1);
            if (!b.isEmpty())
                wrong += QStringLiteral("round %1: %2\n").arg(round).arg(b);
            QVERIFY(p.waitForFinished(testsupport::waitBoundMs(30000)));
            QCOMPARE(p.exitCode(), 0);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

X11TEST_MAIN(tst_BoxesX11)
#include "tst_BoxesX11.moc"
