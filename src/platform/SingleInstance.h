#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace Platform {

// Keeps the application to one copy per user session. The first copy holds a
// lock in the user's runtime folder and listens on a local socket beside it;
// a later start finds the lock held and asks that copy, over the socket, to
// come forward, instead of running a second server, tray icon and preferences
// writer of its own.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        first,       // this copy runs; it now answers later starts
        handedOver,  // another copy runs and has come forward
        unanswered,  // another copy holds the lock but did not answer
    };

    // `name` names the lock and the socket in `folder`; an empty folder
    // means the user's runtime folder.
    explicit SingleInstance(QString name, QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (also from a copy that crashed and left it behind), or
    // hands over to the copy that holds it.
    Claim claim();

signals:
    // A later start asked this copy to come forward.
    void activated();

private:
    Claim handOver(const QString& socket);

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace Platform
