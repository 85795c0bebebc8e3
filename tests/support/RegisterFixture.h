/*
 * Drives the register window over the stage fixture's directory and services. loadRegister builds
 * the window from the shared context. The helpers write records, photos and files straight to
 * disk, or read them back through database objects of their own, so they never touch the window's
 * open database. The fixture holds the window through a QPointer and deletes it. editCell goes
 * through the window's model, as the grid would, and then runs queued events so the edit handler
 * has finished.
 */
#pragma once

#include "register/ParticipantModel.h"
#include "register/RegisterWindow.h"
#include "tests/support/StageFixture.h"

#include <QDir>
#include <QFile>

// A register window over the stage fixture's program directory and services (one shared
// record database), not shown until a test shows it.
struct RegisterFixture : StageFixture {
    QPointer<RegisterWindow> window;
    QList<int> exitCodes;

    // No window loader is set in the context for register tests.
    RegisterFixture() { ctx.windows = nullptr; }
    // The QPointer is null if the window was destroyed elsewhere, and deleting null does nothing.
    ~RegisterFixture() { delete window; }

    RegisterWindow* loadRegister()
    {
        window = RegisterWindow::load(ctx);
        // Every code the window passes to its exit hook is appended to exitCodes for the test to
        // check.
        window->setExitProgram([this](int code) { exitCodes << code; });
        return window;
    }

    void makeRecords(const QList<Participant>& rows, const QList<int>& marked = {})
    {
        RecordDb maker;
        QVERIFY(maker.RecordDbCreate(t.dir.databaseFile(), ParticipantRegister::fields()));
        QVERIFY(maker.RecordDbOpen(t.dir.databaseFile()));
        for (const Participant& p : rows)
            QVERIFY(maker.RecordDbAdd({p.姓名, p.备注, p.照片}));
        // marked holds 1-based record numbers; each one is gone to and marked as deleted, which is
        // how a win is stored.
        for (int n : marked) {
            maker.RecordDbGoTo(n);
            QVERIFY(maker.RecordDbMarkDeleted());
        }
    }
    // Every record as "姓名|备注|照片", read through a database object of its own.
    QStringList records() const
    {
        RecordDb reader;
        QStringList rows;
        if (!reader.RecordDbOpen(t.dir.databaseFile()))
            return rows;
        reader.RecordDbFind([&rows](const RecordView& r) {
            rows << gbkToText(r.fields.value(0)) + u'|' + gbkToText(r.fields.value(1)) + u'|' +
                        gbkToText(r.fields.value(2));
            return false;
        });
        return rows;
    }
    void writeFile(const QString& path, const QByteArray& bytes = "picture")
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    void writePhoto(const QString& name, const QByteArray& bytes = "picture")
    {
        writeFile(t.dir.photosDir() + u'/' + name, bytes);
    }
    QStringList photoFiles() const
    {
        // Hidden files are listed too, so a leftover dot-file shows up; "." and ".." do not.
        return QDir(t.dir.photosDir())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const ScriptedDialogs::Shown& s : dialogs.shown)
            texts << gbkToText(s.text);
        return texts;
    }
    // An in-place edit as the grid commits it, then the queued edit handler.
    bool editCell(int row, int column, const QString& text)
    {
        // row and column are 1-based, as the grid shows them; the model's index is 0-based.
        const bool stored = window->model()->setData(window->model()->index(row - 1, column - 1), text);
        // Runs the queued edit handler now, so its effects are visible when editCell returns.
        QCoreApplication::processEvents();
        return stored;
    }
};
