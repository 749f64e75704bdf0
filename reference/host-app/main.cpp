// kal02700-host: the reference host of the Z-reduction module. Loads the
// module library beside itself, sets up the shared services and the reference
// packages from its command line, calls the screen once and reports by its
// exit status whether a Z reduction was stored.
#include "AdoCommand.h"
#include "AdoConnection.h"
#include "AutomationDate.h"
#include "DatabaseSchema.h"
#include "Exception.h"
#include "FormatSettings.h"
#include "PrinterMemory.h"
#include "SharedServicesHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace {

enum ExitStatus { Stored = 0, NotStored = 1, CannotRun = 2 };

const char *const ProgramName = "kal02700-host";

struct Options {
    QString db;
    QString cdFilial = QStringLiteral("0001");
    QString cdCaixa = QStringLiteral("001");
    QString nrEcf = QStringLiteral("001");
    QString nrSerieEcf;
    bool serialGiven = false;
    TDateTime dtReducao = 0;
    bool automatico = false;
    QString printer;
    QString screenshot;
    bool initDb = false;
    bool help = false;
};

void printLine(std::FILE *out, const QString &text)
{
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

QString usage()
{
    return QStringLiteral(
        "Uso: kal02700-host [--db CONNECTION] [--cdfilial CODE] [--cdcaixa CODE] [--nrecf NUMBER]\n"
        "                   [--nrserieecf SERIAL] [--dtreducao dd/MM/yyyy] [--automatico]\n"
        "                   [--printer FILE] [--screenshot FILE.png] [--init-db]");
}

// Everything is checked before the QApplication exists, so that bad arguments
// end with status 2 even where no display could be opened.
std::optional<Options> parseArguments(const QStringList &arguments, QString &error, QString &help)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Registra a Redução Z de uma impressora fiscal."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Banco central: sqlite:PATH, postgresql://USER:PASSWORD@HOST:PORT/DBNAME "
                                               "ou odbc:CONEXAO (padrão: SQLite na pasta de dados do usuário)."),
                                QStringLiteral("CONNECTION"));
    const QCommandLineOption cdFilial(QStringLiteral("cdfilial"), QStringLiteral("Código da filial (padrão 0001)."),
                                      QStringLiteral("CODE"));
    const QCommandLineOption cdCaixa(QStringLiteral("cdcaixa"), QStringLiteral("Código do caixa (padrão 001)."),
                                     QStringLiteral("CODE"));
    const QCommandLineOption nrEcf(QStringLiteral("nrecf"), QStringLiteral("Número da impressora fiscal (padrão 001)."),
                                   QStringLiteral("NUMBER"));
    const QCommandLineOption nrSerieEcf(QStringLiteral("nrserieecf"),
                                        QStringLiteral("Número de série da impressora (padrão: o da memória da impressora)."),
                                        QStringLiteral("SERIAL"));
    const QCommandLineOption dtReducao(QStringLiteral("dtreducao"), QStringLiteral("Data da Redução Z (padrão: hoje)."),
                                       QStringLiteral("dd/MM/yyyy"));
    const QCommandLineOption automatico(QStringLiteral("automatico"),
                                        QStringLiteral("Registra sem mostrar a tela quando a impressora informa a redução do dia."));
    const QCommandLineOption printer(QStringLiteral("printer"),
                                     QStringLiteral("Arquivo de memória da impressora fiscal de referência (JSON)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Grava a tela, como fica após a abertura, em PNG e termina."),
                                        QStringLiteral("FILE.png"));
    const QCommandLineOption initDb(QStringLiteral("init-db"), QStringLiteral("Cria as tabelas no banco e termina."));
    parser.addOptions({helpOption, db, cdFilial, cdCaixa, nrEcf, nrSerieEcf, dtReducao, automatico, printer,
                       screenshot, initDb});

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    Options options;
    if (parser.isSet(helpOption)) {
        options.help = true;
        help = usage() + u'\n' + parser.helpText().section(u'\n', 1);
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Argumento inesperado: \"%1\".").arg(parser.positionalArguments().constFirst());
        return std::nullopt;
    }

    if (parser.isSet(db)) {
        options.db = parser.value(db);
        const QString lower = options.db.toLower();
        const bool known = (lower.startsWith(QLatin1String("sqlite:")) && options.db.size() > 7)
                           || lower.startsWith(QLatin1String("postgresql://"))
                           || (lower.startsWith(QLatin1String("odbc:")) && options.db.size() > 5);
        if (!known) {
            error = QStringLiteral("--db: use sqlite:PATH, postgresql://USER:PASSWORD@HOST:PORT/DBNAME ou odbc:CONEXAO.");
            return std::nullopt;
        }
    }

    // The widths of the REDUCAOZ key columns.
    const struct {
        const QCommandLineOption &option;
        QString &value;
        int width;
    } codes[] = {{cdFilial, options.cdFilial, 4}, {cdCaixa, options.cdCaixa, 3}, {nrEcf, options.nrEcf, 10},
                 {nrSerieEcf, options.nrSerieEcf, 20}};
    for (const auto &code : codes) {
        if (!parser.isSet(code.option))
            continue;
        code.value = parser.value(code.option);
        if (code.value.size() > code.width || (code.width < 20 && code.value.trimmed().isEmpty())) {
            error = QStringLiteral("--%1: de 1 a %2 caracteres.").arg(code.option.names().constFirst()).arg(code.width);
            return std::nullopt;
        }
    }
    options.serialGiven = parser.isSet(nrSerieEcf);

    options.dtReducao = AutomationDate::today();
    if (parser.isSet(dtReducao)) {
        try {
            options.dtReducao = AutomationDate::dateOf(FormatSettings::strToDate(parser.value(dtReducao)));
        } catch (const Exception &) {
            error = QStringLiteral("--dtreducao: \"%1\" não é uma data dd/MM/yyyy.").arg(parser.value(dtReducao));
            return std::nullopt;
        }
    }

    options.automatico = parser.isSet(automatico);
    options.printer = parser.value(printer);
    options.screenshot = parser.value(screenshot);
    options.initDb = parser.isSet(initDb);
    if (parser.isSet(printer) && options.printer.isEmpty()) {
        error = QStringLiteral("--printer: informe o arquivo de memória da impressora.");
        return std::nullopt;
    }
    if (parser.isSet(screenshot) && options.screenshot.isEmpty()) {
        error = QStringLiteral("--screenshot: informe o arquivo PNG.");
        return std::nullopt;
    }
    return options;
}

// No window can be shown: a headless platform, or the default (X11 or
// Wayland) platform without a display to talk to.
bool withoutDisplay()
{
    const QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).section(u':', 0, 0).trimmed();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    if (platform.isEmpty() || platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return false;
}

QString defaultConnectionString()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QStringLiteral("sqlite:") + QDir(folder).absoluteFilePath(QStringLiteral("kal02700.db"));
}

// The text the module shows when the day was stored.
constexpr const char SavedMessage[] = "Dados gravados corretamente.";
bool g_savedMessageShown = false;

// Z reductions of the call's branch, register, printer and day: the host's
// own look at the database, independent of the module.
int storedReductions(AdoConnection &connection, const Options &options)
{
    AdoQuery query(QStringLiteral("adqReducoes"), &connection);
    query.setCommandText(QStringLiteral("SELECT COUNT(*) AS QTREDUCOES FROM REDUCAOZ WHERE CDFILIAL = :CDFILIAL "
                                        "AND CDCAIXA = :CDCAIXA AND NRECFREDZ = :NRECFREDZ AND DTREDUCAOZ = :DTREDUCAOZ"));
    query.declareParam(QStringLiteral("CDFILIAL"), ParamKind::Text);
    query.declareParam(QStringLiteral("CDCAIXA"), ParamKind::Text);
    query.declareParam(QStringLiteral("NRECFREDZ"), ParamKind::Text);
    query.declareParam(QStringLiteral("DTREDUCAOZ"), ParamKind::Date);
    query.paramByName(QStringLiteral("CDFILIAL")).setAsString(options.cdFilial);
    query.paramByName(QStringLiteral("CDCAIXA")).setAsString(options.cdCaixa);
    query.paramByName(QStringLiteral("NRECFREDZ")).setAsString(options.nrEcf);
    query.paramByName(QStringLiteral("DTREDUCAOZ")).setAsDateTime(options.dtReducao);
    query.open();
    const int count = query.value(QStringLiteral("QTREDUCOES")).toInt();
    query.close();
    return count;
}

// Grabs the screen once it is up, before the operator could change anything,
// and takes it down again, which ends its modal display.
class ScreenGrabber : public QObject {
public:
    explicit ScreenGrabber(QString path) : m_path(std::move(path)) {}
    bool saved() const { return m_saved; }
    QString error() const { return m_error; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Show && watched->isWidgetType()
            && watched->inherits("TfrmCadRedz")) {
            m_seen = true;
            QPointer<QWidget> screen = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, this, [this, screen] { capture(screen); });
        }
        return false;
    }

private:
    void capture(QPointer<QWidget> screen)
    {
        if (!screen)
            return;
        try {
            // Activation fills the date, printer number and serial.
            screen->activateWindow();
            QCoreApplication::processEvents();
            const QImage image = screen->grab().toImage();
            m_saved = image.save(m_path, "PNG");
            if (!m_saved)
                m_error = QStringLiteral("não foi possível gravar %1").arg(m_path);
        } catch (const std::exception &error) {
            m_error = QString::fromUtf8(error.what());
        } catch (...) {
            m_error = QStringLiteral("erro desconhecido");
        }
        if (screen)
            screen->hide();
    }

    QString m_path;
    bool m_seen = false;
    bool m_saved = false;
    QString m_error;
};

int run(const Options &options)
{
    QString connectionString = options.db.isEmpty() ? defaultConnectionString() : options.db;
    const QString shownConnection = AdoConnection::redact(connectionString);

    AdoConnection database(QStringLiteral("kal02700-host"));
    try {
        database.setConnectionString(connectionString);
        database.open();
        if (options.initDb) {
            DatabaseSchema::apply(database);
            printLine(stdout, QStringLiteral("Tabelas criadas em %1.").arg(shownConnection));
            return Stored;
        }
        if (database.driver() == AdoConnection::Driver::SQLite && !DatabaseSchema::hasTables(database))
            DatabaseSchema::apply(database);
    } catch (const Exception &error) {
        printLine(stderr, QStringLiteral("%1: banco de dados %2: %3").arg(QLatin1String(ProgramName), shownConnection,
                                                                          error.message()));
        return NotStored;
    }

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("kal02700")));
    // Resources and metaobjects live in the module: it stays for the process.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        printLine(stderr, QStringLiteral("%1: módulo não carregado: %2").arg(QLatin1String(ProgramName), module.errorString()));
        return CannotRun;
    }
    using TInitialize = void (*)();
    using TFinalize = void (*)();
    using TCriaCadRedZ = void (*)(const char *, const char *, const char *, const char *, double, bool);
    const auto initialize = reinterpret_cast<TInitialize>(module.resolve("Initialize"));
    const auto criaCadRedZ = reinterpret_cast<TCriaCadRedZ>(module.resolve("CriaCadRedZ"));
    const auto finalize = reinterpret_cast<TFinalize>(module.resolve("Finalize"));
    if (!initialize || !criaCadRedZ || !finalize) {
        printLine(stderr, QStringLiteral("%1: o módulo %2 não exporta Initialize, CriaCadRedZ e Finalize.")
                              .arg(QLatin1String(ProgramName), module.fileName()));
        return CannotRun;
    }

    SharedServicesHost::setConnectionString(connectionString);
    QString serial = options.nrSerieEcf;
    if (!options.printer.isEmpty()) {
        const QString memoryFile = QFileInfo(options.printer).absoluteFilePath();
        Wmb00001::setPrinterMemoryFile(memoryFile);
        if (!options.serialGiven) {
            try {
                serial = Wmb00001::PrinterMemory::load(memoryFile).serial.left(20);
            } catch (const Exception &) {
                // The module meets the silent printer itself.
            }
        }
    }

    std::optional<int> before;
    try {
        before = storedReductions(database, options);
    } catch (const Exception &) {
    }

    ScreenGrabber grabber(options.screenshot);
    if (!options.screenshot.isEmpty())
        qApp->installEventFilter(&grabber);

    initialize();
    criaCadRedZ(options.cdFilial.toUtf8().constData(), options.cdCaixa.toUtf8().constData(),
                options.nrEcf.toUtf8().constData(), serial.toUtf8().constData(), options.dtReducao,
                options.automatico);
    finalize();
    qApp->removeEventFilter(&grabber);

    bool stored = false;
    try {
        stored = g_savedMessageShown && before.has_value() && storedReductions(database, options) > *before;
    } catch (const Exception &error) {
        printLine(stderr, QStringLiteral("%1: não foi possível conferir a gravação: %2")
                              .arg(QLatin1String(ProgramName), error.message()));
    }

    if (!options.screenshot.isEmpty() && !grabber.saved()) {
        printLine(stderr, QStringLiteral("%1: tela não gravada em %2%3")
                              .arg(QLatin1String(ProgramName), options.screenshot,
                                   grabber.error().isEmpty() ? QStringLiteral(": a tela não foi exibida")
                                                             : QStringLiteral(": ") + grabber.error()));
        if (!stored)
            return CannotRun;
    }
    return stored ? Stored : NotStored;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QString error;
    QString help;
    const std::optional<Options> options = parseArguments(arguments, error, help);
    if (!options) {
        printLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), error));
        printLine(stderr, usage());
        return CannotRun;
    }
    if (options->help) {
        printLine(stdout, help.replace(QLatin1String("<executable_name>"), QLatin1String(ProgramName)));
        return Stored;
    }

    const bool headless = withoutDisplay();
    const bool needsScreen = !options->automatico && options->screenshot.isEmpty() && !options->initDb;
    if (headless && needsScreen) {
        const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
        const QString why = platform.isEmpty() || platform.startsWith(QLatin1String("xcb"))
                                    || platform.startsWith(QLatin1String("wayland"))
                                ? QStringLiteral("DISPLAY e WAYLAND_DISPLAY vazios")
                                : QStringLiteral("QT_QPA_PLATFORM=%1 não mostra janelas").arg(platform);
        printLine(stderr,
                  QStringLiteral("%1: não há tela para mostrar a Redução Z (%2). "
                                 "Sem tela, use QT_QPA_PLATFORM=offscreen com --automatico ou --screenshot, "
                                 "ou QT_QPA_PLATFORM=vnc para operar a tela por um visualizador VNC.")
                      .arg(QLatin1String(ProgramName), why));
        return CannotRun;
    }
    // The default platform would abort without a display: draw off-screen.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (headless && !platform.startsWith("offscreen") && !platform.startsWith("minimal"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication::setApplicationName(QLatin1String(ProgramName));
    QApplication application(argc, argv);
    // A headless platform says on every notice that it stacks no windows: no
    // news for the operator reading the console.
    static QtMessageHandler previousHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message == QLatin1String("This plugin does not support raise()"))
            return;
        previousHandler(type, context, message);
    });

    // Messages wait for the operator only when there is one to see them.
    const SharedServicesHost::MessagePresenter presenter =
        headless || options->automatico || !options->screenshot.isEmpty() ? SharedServicesHost::consolePresenter(stdout)
                                                                          : SharedServicesHost::dialogPresenter();
    // The module's own word that this call stored the day: another register
    // recording the same day at the same moment leaves the row there too.
    SharedServicesHost::setMessagePresenter([presenter](const SharedServicesHost::MessageRequest &request) {
        if (request.text == QLatin1String(SavedMessage))
            g_savedMessageShown = true;
        presenter(request);
    });

    try {
        return run(*options);
    } catch (const Exception &failure) {
        printLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), failure.message()));
    } catch (const std::exception &failure) {
        printLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), QString::fromUtf8(failure.what())));
    }
    return NotStored;
}
