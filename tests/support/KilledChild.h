#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

// Starts a child program set up in `child`, waits for its first line, "S" (it has begun its work),
// lets it work for `ms`, reading as it goes so the pipe never fills, and kills it. `out` gets all
// it wrote. The test has failed when the child could not start, did not begin, or ended by itself;
// the caller returns then.
inline void runUntilKilled(QProcess& child, const QString& program, const QStringList& arguments, int ms,
                           int run, QByteArray& out)
{
    child.start(program, arguments);
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    out.clear();
    while (!out.contains('\n') && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    QVERIFY2(out.startsWith("S\n"), out.constData());

    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && child.state() == QProcess::Running)
        child.waitForReadyRead(int(deadline.remainingTime()));
    child.kill();
    QVERIFY(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::CrashExit,
             qPrintable(u"run %1: the child ended by itself with %2"_s.arg(run).arg(child.exitCode())));
}
