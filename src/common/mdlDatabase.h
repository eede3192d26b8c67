#pragma once

#include "platform/Database.h"

#include <QString>

#include <memory>

using DbHandle = std::unique_ptr<platform::Database>;

// The database password of the registration data, from the program folder's settings file
// (section "Database", key "Password"); empty when the setting is missing.
QString gfnsDbPassword();

// Opens a registration database (shared, writable). A failure ends the program through the
// internal error report.
void gsbOpenDB(DbHandle &db, const QString &path);
void gsbOpenDatabase(DbHandle &db, const QString &path);
// Opens read-only; returns false (with the engine's code and text) instead of ending the program.
bool gfnfOpenDBReadOnly(DbHandle &db, const QString &path, int *errorCode = nullptr, QString *errorText = nullptr);
// Closes and clears the handle; never fails.
void gsbCloseDB(DbHandle &db);
// Drops a table; a missing table is no failure.
void gsbDropTable(platform::Database *db, const QString &table);

// The internal error report: with a text, fatal shows "内部エラーが発生しました。" and ends the
// program; without a text, fatal shows the critical debug box naming the current run-time error.
// Not fatal: shows nothing and returns.
void gsbErrorProc(const QString &text, bool fatal);
void gsbDebugMsg(const QString &text);

// Makes a fresh Work.dat from Regist.dat; false after its message (a half-made Work.dat is removed).
bool gfnfCreateWorkDB();
// The message for a file of the registration data that this PC could not write (a full disk, a
// folder that may not be written): which file, and that the registration data was not changed.
QString gfnsDataFileNotWritten(const QString &path);
// Compacts a data file: into a temporary file beside it, renamed over it only on success, so a
// failed compaction leaves the file as it was. True when the file was replaced.
bool gsbCompactDB(const QString &path);
