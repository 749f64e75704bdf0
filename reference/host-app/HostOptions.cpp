#include "HostOptions.h"
#include "Console.h"
#include "ConnectionString.h"
#include "Exception.h"
#include "FormatSettings.h"
#include "InputLimits.h"

#include <QCommandLineParser>

QString HostOptions::usage()
{
    return QStringLiteral("Uso: kal02700-host [--db CONNECTION] [--cdfilial CODE] [--cdcaixa CODE] [--nrecf NUMBER]\n"
                          "                   [--nrserieecf SERIAL] [--dtreducao dd/MM/yyyy] [--automatico]\n"
                          "                   [--printer FILE] [--screenshot FILE.png] [--init-db]");
}

std::optional<HostOptions> HostOptions::parse(const QStringList &arguments, QString &error, QString &helpText)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Registra a Redução Z de uma impressora fiscal."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("Banco central: sqlite:PATH, postgresql://USER:PASSWORD@HOST:PORT/DBNAME "
                       "ou odbc:CONEXAO (padrão: SQLite na pasta de dados do usuário)."),
        QStringLiteral("CONNECTION"));
    const QCommandLineOption cdFilial(QStringLiteral("cdfilial"), QStringLiteral("Código da filial (padrão 0001)."),
                                      QStringLiteral("CODE"));
    const QCommandLineOption cdCaixa(QStringLiteral("cdcaixa"), QStringLiteral("Código do caixa (padrão 001)."),
                                     QStringLiteral("CODE"));
    const QCommandLineOption nrEcf(QStringLiteral("nrecf"), QStringLiteral("Número da impressora fiscal (padrão 001)."),
                                   QStringLiteral("NUMBER"));
    const QCommandLineOption nrSerieEcf(
        QStringLiteral("nrserieecf"),
        QStringLiteral("Número de série da impressora (padrão: o da memória da impressora)."),
        QStringLiteral("SERIAL"));
    const QCommandLineOption dtReducao(QStringLiteral("dtreducao"), QStringLiteral("Data da Redução Z (padrão: hoje)."),
                                       QStringLiteral("dd/MM/yyyy"));
    const QCommandLineOption automatico(
        QStringLiteral("automatico"),
        QStringLiteral("Registra sem mostrar a tela quando a impressora informa a redução do dia."));
    const QCommandLineOption printer(QStringLiteral("printer"),
                                     QStringLiteral("Arquivo de memória da impressora fiscal de referência (JSON)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Grava a tela, como fica após a abertura, em PNG e termina."),
                                        QStringLiteral("FILE.png"));
    const QCommandLineOption initDb(QStringLiteral("init-db"), QStringLiteral("Cria as tabelas no banco e termina."));
    parser.addOptions(
        {helpOption, db, cdFilial, cdCaixa, nrEcf, nrSerieEcf, dtReducao, automatico, printer, screenshot, initDb});

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    HostOptions options;
    if (parser.isSet(helpOption)) {
        options.help = true;
        // Parsed before the application exists, the parser names the program
        // by a placeholder.
        helpText = usage() + u'\n' + parser.helpText().section(u'\n', 1);
        helpText.replace(QLatin1String("<executable_name>"), QLatin1String(Console::ProgramName));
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
    } codes[] = {{cdFilial, options.cdFilial, 4},
                 {cdCaixa, options.cdCaixa, 3},
                 {nrEcf, options.nrEcf, 10},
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
