#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace lumivex::testkit {

// The desktop's file manager on a test bus: records the items and folders it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QList<QStringList> folders;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
    void ShowFolders(const QStringList& uris, const QString&) { folders.append(uris); }
};

// Receives what the program opens with the desktop's default application.
class OpenedURLs : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace lumivex::testkit
