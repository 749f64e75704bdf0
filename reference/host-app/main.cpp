// kal02700-host: the reference host of the Z-reduction module. Loads the
// module library beside itself, sets up the shared services and the reference
// packages from its command line, calls the screen once and reports by its
// exit status whether this call stored a Z reduction, as the module itself
// tells.
#include "AdoConnection.h"
#include "AutomationDate.h"
#include "ConnectionString.h"
#include "DatabaseSchema.h"
#include "Exception.h"
#include "FormatSettings.h"
#include "InputLimits.h"
#include "Pkg_kal02700.h"
#include "PrinterMemory.h"
#include "SharedServicesHost.h"
#include "Shield.h"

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
        error = QStringLiteral("Argumento inesperado: \"%1\".")
                    .arg(InputLimits::excerpt(parser.positionalArguments().constFirst()));
        return std::nullopt;
    }

    if (parser.isSet(db)) {
        // A string the connection would refuse, or read otherwise than meant
        // (a port that is no port), is a bad argument. Its error never quotes
        // the string: it may carry a password.
        options.db = parser.value(db);
        const ConnectionString connection = ConnectionString::parse(options.db);
        if (!connection.isValid()) {
            error = QStringLiteral("--db: %1").arg(connection.error());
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
            error = QStringLiteral("--dtreducao: \"%1\" não é uma data dd/MM/yyyy.")
                        .arg(InputLimits::excerpt(parser.value(dtReducao)));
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
    // A missing memory is a printer that does not answer (the module says
    // so); a device, a FIFO or a huge file is no printer memory at all.
    if (!options.printer.isEmpty()) {
        const QString refusal = InputLimits::refusal(options.printer);
        if (!refusal.isEmpty()) {
            error = QStringLiteral("--printer: %1").arg(refusal);
            return std::nullopt;
        }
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
    const QString platform =
        QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).section(u';', 0, 0).section(u':', 0, 0).trimmed();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    if (platform.isEmpty() || platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return false;
}

// The screen cannot be shown: why, and how to run without one.
QString noScreen(const QString &why)
{
    return QStringLiteral("%1: não há tela para mostrar a Redução Z (%2). Sem tela, use --automatico ou "
                          "--screenshot ARQUIVO.png, que não precisam dela, ou QT_QPA_PLATFORM=vnc para operar a "
                          "tela por um visualizador VNC.")
        .arg(QLatin1String(ProgramName), why);
}

// Until the platform is up, its plugins may complain of a display that does
// not answer: the host says so itself.
bool g_platformStarted = false;

bool isConsoleNoise(const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("qt.sql")))
        return true;
    if (!g_platformStarted && category.startsWith(QLatin1String("qt.qpa")))
        return true;
    static const QLatin1String prefixes[] = {
        QLatin1String("QSql"), QLatin1String("QPSQL"), QLatin1String("QSQLITE"), QLatin1String("QODBC"),
        QLatin1String("Unable to free statement"), QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"),
        // A headless platform says on every notice that it stacks no windows.
        QLatin1String("This plugin does not support raise()")};
    // Qt's ODBC driver quotes its own lines ("QODBCDriver::disconnect: ...").
    const QStringView text = message.startsWith(u'"') ? QStringView(message).mid(1) : QStringView(message);
    for (const QLatin1String &prefix : prefixes)
        if (text.startsWith(prefix))
            return true;
    return false;
}

QString defaultConnectionString()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QStringLiteral("sqlite:") + QDir(folder).absoluteFilePath(QStringLiteral("kal02700.db"));
}

// The six tables of the schema that the database does not have yet.
QStringList missingTables(AdoConnection &connection)
{
    const AdoConnection::AnswerWait wait(&connection);
    QStringList present;
    for (const QString &table : connection.database().tables())
        present << table.section(u'.', -1).toUpper();
    QStringList missing;
    for (const char *table : {"REDUCAOZ", "IMPOSTOREDZ", "ARQCAT52", "NOVOCODIGO", "MOVCAIXA", "ALIQIMPFIS"})
        if (!present.contains(QLatin1String(table)))
            missing << QLatin1String(table);
    return missing;
}

// One line for a database failure of the host's own: the database named
// without credentials, the operator's sentence, and the driver's words only
// where they help.
void printDatabaseFailure(AdoConnection &connection, const QString &shown, const Exception &error)
{
    const QString text = ADOExceptionMessage(error, connection, QString());
    const QString detail = text.section(u'\n', 1).simplified();
    printLine(stderr, QStringLiteral("%1: %2: %3%4")
                          .arg(QLatin1String(ProgramName), shown, text.section(u'\n', 0, 0),
                               detail.isEmpty() ? QString() : QStringLiteral(" Detalhe: ") + detail));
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
        shield(
            [&] {
                // Activation fills the date, printer number and serial.
                screen->activateWindow();
                QCoreApplication::processEvents();
                const QImage image = screen->grab().toImage();
                m_saved = image.save(m_path, "PNG");
                if (!m_saved)
                    m_error = QStringLiteral("não foi possível gravar %1").arg(m_path);
            },
            [this](const QString &text) { m_error = text; });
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
    const QString connectionString = options.db.isEmpty() ? defaultConnectionString() : options.db;
    const ConnectionString target = ConnectionString::parse(connectionString);
    const QString shown = target.description();

    // The module reads these beside the executable; one that is no small
    // regular file would hold it (a FIFO) or fill the memory.
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const char *name : {"PARAMETROSKIV.CDS", "PRAXUMO.CDS"}) {
        const QString refusal = InputLimits::refusal(folder.filePath(QLatin1String(name)));
        if (!refusal.isEmpty()) {
            printLine(stderr, QStringLiteral("%1: arquivo local recusado: %2").arg(QLatin1String(ProgramName), refusal));
            return NotStored;
        }
    }

    AdoConnection database(QStringLiteral("kal02700-host"));
    try {
        database.setConnectionString(connectionString);
        database.open();
        if (options.initDb) {
            const QStringList missing = missingTables(database);
            if (missing.isEmpty()) {
                printLine(stdout, QStringLiteral("As tabelas já existem em %1; nada foi alterado.").arg(shown));
                return Stored;
            }
            DatabaseSchema::apply(database);
            printLine(stdout, QStringLiteral("Tabelas criadas em %1.").arg(shown));
            return Stored;
        }
        if (database.dbms() == AdoConnection::Dbms::SQLite && !DatabaseSchema::hasTables(database))
            DatabaseSchema::apply(database);
        // The module opens a session of its own.
        database.close();
    } catch (const Exception &error) {
        printDatabaseFailure(database, shown, error);
        return NotStored;
    }

    QLibrary module(folder.absoluteFilePath(QStringLiteral("kal02700")));
    // Resources and metaobjects live in the module: it stays for the process.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        printLine(stderr, QStringLiteral("%1: módulo não carregado: %2").arg(QLatin1String(ProgramName), module.errorString()));
        return CannotRun;
    }
    const auto initialize = reinterpret_cast<TInitialize>(module.resolve("Initialize"));
    const auto criaCadRedZ = reinterpret_cast<TCriaCadRedZ>(module.resolve("CriaCadRedZ"));
    const auto finalize = reinterpret_cast<TFinalize>(module.resolve("Finalize"));
    const auto redZGravada = reinterpret_cast<TRedZGravada>(module.resolve("RedZGravada"));
    const auto motivoRedZ = reinterpret_cast<TMotivoRedZ>(module.resolve("MotivoRedZ"));
    if (!initialize || !criaCadRedZ || !finalize || !redZGravada || !motivoRedZ) {
        printLine(stderr, QStringLiteral("%1: o módulo %2 não exporta Initialize, CriaCadRedZ, Finalize, RedZGravada e "
                                         "MotivoRedZ.")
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

    ScreenGrabber grabber(options.screenshot);
    if (!options.screenshot.isEmpty())
        qApp->installEventFilter(&grabber);

    initialize();
    criaCadRedZ(options.cdFilial.toUtf8().constData(), options.cdCaixa.toUtf8().constData(),
                options.nrEcf.toUtf8().constData(), serial.toUtf8().constData(), options.dtReducao,
                options.automatico);
    // The module's own word: whether this call's save committed the day (not
    // a row that another register may have stored at the same moment), and
    // why not, or why the day went without its CAT-52 file.
    const bool stored = redZGravada();
    QString motivo = target.scrub(QString::fromUtf8(motivoRedZ())).simplified();
    finalize();
    qApp->removeEventFilter(&grabber);
    if (!motivo.isEmpty())
        printLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), motivo));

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

    // Raw lines of Qt and its SQL drivers ("Unable to free statement",
    // "QSqlDatabasePrivate::removeDatabase: ...") are no news for the
    // operator: every failure is reported once, in Portuguese, by the module
    // or by the host.
    static QtMessageHandler previousHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type != QtFatalMsg && isConsoleNoise(context, message))
            return;
        previousHandler(type, context, message);
    });

    const bool needsScreen = !options->automatico && options->screenshot.isEmpty() && !options->initDb;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    const QString platformName = platform.section(u';', 0, 0).section(u':', 0, 0).trimmed();
    const bool windowingPlatform = platformName.isEmpty() || platformName == QLatin1String("xcb")
                                   || platformName.startsWith(QLatin1String("wayland"));
    const bool headless = withoutDisplay();
    if (!needsScreen) {
        // Nothing is shown: a display that is not there, or does not answer,
        // must not stop a nightly run.
        if (windowingPlatform)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (headless) {
        const QString why = windowingPlatform ? QStringLiteral("DISPLAY e WAYLAND_DISPLAY vazios")
                                              : QStringLiteral("QT_QPA_PLATFORM=%1 não mostra janelas").arg(platform);
        printLine(stderr, noScreen(why));
        return CannotRun;
    } else if (windowingPlatform) {
        // A display that does not answer makes Qt fall back to drawing
        // off-screen instead of aborting; the screen is then refused below.
        qputenv("QT_QPA_PLATFORM", ((platform.isEmpty() ? QStringLiteral("xcb") : platform)
                                    + QStringLiteral(";offscreen")).toLocal8Bit());
    }

    QApplication::setApplicationName(QLatin1String(ProgramName));
    QApplication application(argc, argv);
    g_platformStarted = true;
    if (needsScreen && windowingPlatform && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QString display = qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() || platformName == QLatin1String("xcb")
                                    ? QStringLiteral("DISPLAY=%1").arg(qEnvironmentVariable("DISPLAY"))
                                    : QStringLiteral("WAYLAND_DISPLAY=%1").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
        printLine(stderr, noScreen(QStringLiteral("o servidor de tela de %1 não responde").arg(display)));
        return CannotRun;
    }

    // Messages wait for the operator only when there is one to see them.
    SharedServicesHost::setMessagePresenter(needsScreen ? SharedServicesHost::dialogPresenter()
                                                        : SharedServicesHost::consolePresenter(stdout));

    int status = NotStored;
    shield([&] { status = run(*options); },
           [](const QString &text) { printLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(ProgramName), text)); });
    return status;
}
