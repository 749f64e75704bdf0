#pragma once
// Host-side configuration of the shared services package: what the host
// application (or a test) sets up before it calls the module. The module
// itself only sees SharedServices.h.
#include "SharedServices.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

class QWidget;

namespace SharedServicesHost {

// One call of Mensagem, with every argument the module passed.
struct MessageRequest {
    QString text;
    QString title;
    QString soundFlag;
    QString logFlag;
    TTipoMsg kind = tmInformacao;
    QString complement;
    QString schemaId;
    int code = 0;
    ClientDataSet *data = nullptr;
};

// Shows (or records) one message and returns when it has been acknowledged.
using MessagePresenter = std::function<void(const MessageRequest &)>;

// Installs the presenter that Mensagem uses; an empty one restores the
// default, the console presenter. Returns the presenter it replaces.
MessagePresenter setMessagePresenter(MessagePresenter presenter);
MessagePresenter messagePresenter();

// A modal message box: information, question, warning or critical icon by
// kind, the title given or "Atenção", one OK button. Without a parent it
// centres on the active window.
MessagePresenter dialogPresenter(QWidget *parent = nullptr);

// For hosts without a display: the text as one line (line breaks become
// blanks), UTF-8, flushed at once.
MessagePresenter consolePresenter(std::FILE *out = stdout);

// Keeps every message instead of showing it. Installs itself while it lives
// and puts the previous presenter back when destroyed.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const QList<MessageRequest> &calls() const { return m_calls; }
    QStringList texts() const;
    QList<TTipoMsg> kinds() const;
    int count() const { return int(m_calls.size()); }
    void clear() { m_calls.clear(); }

    // Runs after each message has been recorded, e.g. to close a modal screen
    // from a test.
    std::function<void(const MessageRequest &)> onMessage;

private:
    QList<MessageRequest> m_calls;
    MessagePresenter m_previous;
};

// The central database's connection string that _GetStringConexKiv hands to
// the module: "sqlite:PATH", "postgresql://USER:PASSWORD@HOST:PORT/DBNAME" or
// "odbc:...". Empty until the host sets it.
void setConnectionString(const QString &connectionString);
QString connectionString();

} // namespace SharedServicesHost
