/*
 * Each question becomes a heap-allocated dialog that is opened without waiting and deletes itself
 * once closed, so the caller gets control back before the user has answered. The answer arrives
 * later through the callback, which the dialog's own signals trigger. The two questions report a
 * cancelled dialog as well, as false or as no folder, while the alert and the reveal report
 * nothing back.
 */
#include "actions/widgets/WidgetScriptsFolderPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace lumivex {

namespace {

// A null window or one that is not a widget gives null, and the dialog then opens without a
// parent.
QWidget* parentOf(QObject* window) { return qobject_cast<QWidget*>(window); }

}  // namespace

void WidgetScriptsFolderPrompts::askToReplaceMissingFolder(QObject* window, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(parentOf(window));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(QStringLiteral("Replace Missing Scripts Folder?"));
    box->setInformativeText(QStringLiteral(
        "Lumivex can recreate its Application Scripts folder at the default location, with the default About "
        "documents and folders. Scripts can then be downloaded again. You may need to allow access to the parent folder."));
    QPushButton* replace = box->addButton(QStringLiteral("Replace Folder"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(replace);
    // Cancelling also ends in finished, and comparing with the replace button turns every outcome
    // but that button into false.
    QObject::connect(box, &QMessageBox::finished, box, [box, replace, answer] { answer(box->clickedButton() == replace); });
    box->open();
}

void WidgetScriptsFolderPrompts::chooseFolder(QObject* window, const QString& shownFolder, const QString& message,
                                              std::function<void(std::optional<QString>)> answer) {
    auto* dialog = new QFileDialog(parentOf(window), message, shownFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    // The flag is shared because each of the two lambdas holds its own copy of the pointer.
    // fileSelected comes before finished, so an accepted folder marks the flag in time and the
    // caller gets one answer, not a second empty one.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, answered](const QString& path) {
        *answered = true;
        answer(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, answered](int) {
        if (!*answered) answer(std::nullopt);
    });
    dialog->open();
}

void WidgetScriptsFolderPrompts::showAlert(QObject* window, const QString& message, const QString& informative) {
    // The message serves as both window title and main text.
    auto* box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok, parentOf(window));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(informative);
    box->open();
}

void WidgetScriptsFolderPrompts::reveal(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace lumivex
