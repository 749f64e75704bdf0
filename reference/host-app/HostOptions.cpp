#include "HostOptions.h"
#include "CommandLine.h"
#include "Console.h"
#include "ConnectionString.h"
#include "Exception.h"
#include "FormatSettings.h"
#include "InputLimits.h"
#include "StoreCodes.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// The options the host accepts, with their help.
struct Accepted {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")};
    QCommandLineOption db{QStringLiteral("db"),
                          QStringLiteral("Banco central: sqlite:PATH, postgresql://USER:PASSWORD@HOST:PORT/DBNAME "
                                         "ou odbc:CONEXAO (padrão: SQLite na pasta de dados do usuário)."),
                          QStringLiteral("CONNECTION")};
    QCommandLineOption cdFilial{QStringLiteral("cdfilial"), QStringLiteral("Código da filial (padrão 0001)."),
                                QStringLiteral("CODE")};
    QCommandLineOption cdCaixa{QStringLiteral("cdcaixa"), QStringLiteral("Código do caixa (padrão 001)."),
                               QStringLiteral("CODE")};
    QCommandLineOption nrEcf{QStringLiteral("nrecf"), QStringLiteral("Número da impressora fiscal (padrão 001)."),
                             QStringLiteral("NUMBER")};
    QCommandLineOption nrSerieEcf{QStringLiteral("nrserieecf"),
                                  QStringLiteral("Número de série da impressora (padrão: o da memória da impressora)."),
                                  QStringLiteral("SERIAL")};
    QCommandLineOption dtReducao{QStringLiteral("dtreducao"), QStringLiteral("Data da Redução Z (padrão: hoje)."),
                                 QStringLiteral("dd/MM/yyyy")};
    QCommandLineOption automatico{
        QStringLiteral("automatico"),
        QStringLiteral("Registra sem mostrar a tela quando a impressora informa a redução do dia.")};
    QCommandLineOption printer{QStringLiteral("printer"),
                               QStringLiteral("Arquivo de memória da impressora fiscal de referência (JSON)."),
                               QStringLiteral("FILE")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Grava a tela, como fica após a abertura, em PNG e termina."),
                                  QStringLiteral("FILE.png")};
    QCommandLineOption initDb{QStringLiteral("init-db"), QStringLiteral("Cria as tabelas no banco e termina.")};

    QList<QCommandLineOption> all() const
    {
        return {help, db, cdFilial, cdCaixa, nrEcf, nrSerieEcf, dtReducao, automatico, printer, screenshot, initDb};
    }
};

// What is wrong with the command line, in the host's words. A name the
// operator typed is quoted cut short: it may be anything.
QString problemText(const CommandLineProblem &problem)
{
    const QString name = InputLimits::excerpt(problem.name), written = InputLimits::excerpt(problem.written);
    switch (problem.kind) {
    case CommandLineProblem::Kind::UnknownOption:
        return QStringLiteral("Opção desconhecida: '%1'.").arg(name);
    case CommandLineProblem::Kind::MissingValue:
        return QStringLiteral("Falta o valor depois de '%1'.").arg(written);
    case CommandLineProblem::Kind::UnexpectedValue:
        return QStringLiteral("'%1' não leva valor.").arg(written);
    // An option given twice is refused: taking its last value silently could
    // store a day under the wrong register or date.
    case CommandLineProblem::Kind::Repeated:
        return QStringLiteral("A opção --%1 foi informada mais de uma vez.").arg(name);
    case CommandLineProblem::Kind::UnexpectedArgument:
        return QStringLiteral("Argumento inesperado: \"%1\".").arg(name);
    case CommandLineProblem::Kind::None:
        break;
    }
    return QString();
}

// A string the connection would refuse, or read otherwise than meant (a port
// that is no port), is a bad argument. Its error never quotes the string: it
// may carry a password.
bool readDatabase(const QCommandLineParser &parser, const Accepted &o, HostOptions &options, QString &error)
{
    if (!parser.isSet(o.db))
        return true;
    options.db = parser.value(o.db);
    const ConnectionString connection = ConnectionString::parse(options.db);
    if (!connection.isValid())
        error = QStringLiteral("--db: %1").arg(connection.error());
    return error.isEmpty();
}

// The widths of the REDUCAOZ key columns; only the serial may be blank.
bool readCodes(const QCommandLineParser &parser, const Accepted &o, HostOptions &options, QString &error)
{
    const struct {
        const QCommandLineOption &option;
        QString &value;
        int width;
    } codes[] = {{o.cdFilial, options.cdFilial, StoreCodes::BranchWidth},
                 {o.cdCaixa, options.cdCaixa, StoreCodes::RegisterWidth},
                 {o.nrEcf, options.nrEcf, 10},
                 {o.nrSerieEcf, options.nrSerieEcf, 20}};
    for (const auto &code : codes) {
        if (!parser.isSet(code.option))
            continue;
        code.value = parser.value(code.option);
        if (code.value.size() > code.width || (code.width < 20 && code.value.trimmed().isEmpty())) {
            error = QStringLiteral("--%1: de 1 a %2 caracteres.").arg(code.option.names().constFirst()).arg(code.width);
            return false;
        }
    }
    // Branch and register by the rule every program takes them by.
    for (const auto &[option, value] :
         {std::pair{&o.cdFilial, &options.cdFilial}, std::pair{&o.cdCaixa, &options.cdCaixa}}) {
        if (parser.isSet(*option) && StoreCodes::check(*value, int(value->size())) == StoreCodes::Problem::Characters) {
            error = QStringLiteral("--%1: só letras e algarismos.").arg(option->names().constFirst());
            return false;
        }
    }
    options.serialGiven = parser.isSet(o.nrSerieEcf);
    // The printer's number is a number of 1 to 999: "-1" is no printer, and
    // the fiscal files carry three digits of it (a "1001" would be cut to
    // another printer's "001").
    static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
    if (parser.isSet(o.nrEcf) && (!digits.match(options.nrEcf).hasMatch() || options.nrEcf.toInt() == 0)) {
        error = QStringLiteral("--nrecf: \"%1\" não é um número de 1 a 999 (de 1 a 3 algarismos).")
                    .arg(InputLimits::excerpt(options.nrEcf));
        return false;
    }
    return true;
}

bool readDay(const QCommandLineParser &parser, const Accepted &o, HostOptions &options, QString &error)
{
    options.dtReducao = AutomationDate::today();
    if (!parser.isSet(o.dtReducao))
        return true;
    // The day as its format says, four-digit year included: "15/01/26" would
    // be read as some day of another century.
    static const QRegularExpression written(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    try {
        if (!written.match(parser.value(o.dtReducao)).hasMatch())
            throw EConvertError(QString());
        options.dtReducao = AutomationDate::dateOf(FormatSettings::strToDate(parser.value(o.dtReducao)));
        return true;
    } catch (const Exception &) {
        error = QStringLiteral("--dtreducao: \"%1\" não é uma data dd/MM/yyyy.")
                    .arg(InputLimits::excerpt(parser.value(o.dtReducao)));
        return false;
    }
}

bool readFiles(const QCommandLineParser &parser, const Accepted &o, HostOptions &options, QString &error)
{
    options.printer = parser.value(o.printer);
    options.screenshot = parser.value(o.screenshot);
    if (parser.isSet(o.printer) && options.printer.isEmpty())
        error = QStringLiteral("--printer: informe o arquivo de memória da impressora.");
    // A missing memory is a printer that does not answer (the module says
    // so); a device, a FIFO or a huge file is no printer memory at all.
    else if (!options.printer.isEmpty() && !InputLimits::refusal(options.printer).isEmpty())
        error = QStringLiteral("--printer: %1").arg(InputLimits::refusal(options.printer));
    else if (parser.isSet(o.screenshot) && options.screenshot.isEmpty())
        error = QStringLiteral("--screenshot: informe o arquivo PNG.");
    return error.isEmpty();
}

} // namespace

QString HostOptions::usage()
{
    return QStringLiteral("Uso: kal02700-host [--db CONNECTION] [--cdfilial CODE] [--cdcaixa CODE] [--nrecf NUMBER]\n"
                          "                   [--nrserieecf SERIAL] [--dtreducao dd/MM/yyyy] [--automatico]\n"
                          "                   [--printer FILE] [--screenshot FILE.png] [--init-db]");
}

Result<HostOptions> HostOptions::parse(const QStringList &arguments)
{
    const Accepted o;
    CommandLine line(o.all());
    line.setHelpOption(QStringLiteral("help"));
    line.setDescription(QStringLiteral("Registra a Redução Z de uma impressora fiscal."));
    if (const CommandLineProblem problem = line.parse(arguments.mid(1)))
        return Result<HostOptions>::failure(problemText(problem));
    const QCommandLineParser &parser = line.parser();
    HostOptions options;
    if (line.helpAsked()) {
        options.help = true;
        // The parser's help names the program by a placeholder and heads the
        // options in English: both are ours to write.
        options.helpText = usage() + u'\n' + parser.helpText().section(u'\n', 1);
        options.helpText.replace(QLatin1String("<executable_name>"), QLatin1String(Console::ProgramName));
        options.helpText.replace(QLatin1String("\nOptions:\n"), QStringLiteral("\nOpções:\n"));
        return Result<HostOptions>::of(options);
    }
    options.automatico = parser.isSet(o.automatico);
    options.initDb = parser.isSet(o.initDb);
    QString error;
    if (!readDatabase(parser, o, options, error) || !readCodes(parser, o, options, error)
        || !readDay(parser, o, options, error) || !readFiles(parser, o, options, error))
        return Result<HostOptions>::failure(error);
    return Result<HostOptions>::of(options);
}
