#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Services of neighbouring modules that the shell calls. Each has a plain default here; the
// module that owns the real routine (or a test) installs it.
namespace shell {

// The save dialog of the .ivd files: the chosen path, or empty when cancelled.
using SaveIvdPicker = std::function<QString(QWidget *owner, const QString &title, const QString &presetPath)>;
void setSaveIvdPicker(SaveIvdPicker picker);
QString selectIvdFileToSave(QWidget *owner, const QString &title, const QString &presetPath);

// The password prompt asked before a hidden mode is entered; nullopt when cancelled.
using PasswordPrompt = std::function<std::optional<QString>(QWidget *owner, const QString &caption)>;
void setPasswordPrompt(PasswordPrompt prompt);
std::optional<QString> askPassword(QWidget *owner, const QString &caption);

// The destination list screen in its list-editing mode (modal); tests replace it.
using TransferDestPicker = std::function<void(QWidget *owner)>;
void setTransferDestPicker(TransferDestPicker picker);
void selectTransferDest(QWidget *owner);

// Developer tools of debug mode: pack the working data into a registration image file, and the
// pre-send check of an image (the registration image and rules subsystems install them).
using ImageWriter = std::function<bool(const QString &imagePath, const QString &ivrName, const QString &pcName,
                                       const QString &updateTime)>;
using BeforeSendCheck = std::function<bool(const QString &imagePath, int kind, bool a, bool b, bool c)>;
void setImageWriter(ImageWriter writer);
void setBeforeSendCheck(BeforeSendCheck check);
bool writeImage(const QString &imagePath, const QString &ivrName, const QString &pcName, const QString &updateTime);
bool checkBeforeSend(const QString &imagePath, int kind, bool a, bool b, bool c);

// Called once when the program ends through the top screen's exit (device list, single-instance lock).
void setProgramExitHook(std::function<void()> hook);
void runProgramExitHook();

} // namespace shell
