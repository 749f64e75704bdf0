// Every option error of the three programs, as each one words it: the first
// line on the standard error and exit status 2, before anything is opened.
// The programs share one command-line parser; the lines are theirs.
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char *program;
    QStringList arguments;
    const char *line;
};

QString programPath(const QString &name)
{
    if (name == QLatin1String("fiscal"))
        return QStringLiteral(KAL_FISCAL);
    if (name == QLatin1String("painel"))
        return QStringLiteral(KAL_PAINEL);
    return QStringLiteral(KAL_HOST);
}

const Case Cases[] = {
    {"fiscal", {}, "kal02700-fiscal: Informe o comando: auditar, sped, sintegra, cat52-exportar ou cat52-guardar."},
    {"fiscal",
     {"bogus"},
     "kal02700-fiscal: Comando desconhecido: \"bogus\" (use auditar, sped, sintegra, cat52-exportar ou "
     "cat52-guardar)."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026"},
     "kal02700-fiscal: Falta a opção --ate do comando auditar."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--bogus", "1"},
     "kal02700-fiscal: Opção --bogus não existe no comando auditar."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--pasta", "x"},
     "kal02700-fiscal: Opção --pasta não existe no comando auditar."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate"},
     "kal02700-fiscal: Falta o valor de --ate."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--de", "02/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: Opção --de repetida."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "solto"},
     "kal02700-fiscal: Argumento inesperado: \"solto\"."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "-x"},
     "kal02700-fiscal: Argumento inesperado: \"-x\"."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--"},
     "kal02700-fiscal: Argumento inesperado: \"--\"."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "32/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: --de: data inválida \"32/12/2026\" (use dd/MM/aaaa)."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "31/12/2026", "--ate", "01/12/2026"},
     "kal02700-fiscal: --de (31/12/2026) depois de --ate (01/12/2026)."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--formato", "xml"},
     "kal02700-fiscal: --formato: use texto, json, csv, planilha ou html."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--cdfilial", "00001"},
     "kal02700-fiscal: --cdfilial: de 1 a 4 caracteres."},
    {"fiscal",
     {"sped", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0 1", "--de", "01/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: --cdfilial: só letras e algarismos."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--cdcaixa="},
     "kal02700-fiscal: --cdcaixa: de 1 a 3 caracteres."},
    {"fiscal",
     {"auditar", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026", "--saida="},
     "kal02700-fiscal: --saida: informe o caminho."},
    {"fiscal",
     {"auditar", "--db", "postgresql://u:segredo@h:99999/db", "--de", "01/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: --db: Porta inválida na conexão PostgreSQL: deve ser um número de 1 a 65535."},
    {"fiscal",
     {"auditar", "--db", "mysql://x", "--de", "01/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: --db: Tipo de conexão desconhecido: use sqlite:ARQUIVO, "
     "postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO ou odbc:CONEXÃO."},
    {"fiscal",
     {"sped", "--db", "sqlite:/tmp/x.db", "--de", "01/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: Falta a opção --cdfilial do comando sped."},
    {"fiscal",
     {"sintegra", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026",
      "--cfop", "5102"},
     "kal02700-fiscal: Opção --cfop não existe no comando sintegra."},
    {"fiscal",
     {"cat52-exportar", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026"},
     "kal02700-fiscal: Falta a opção --pasta do comando cat52-exportar."},
    {"fiscal",
     {"cat52-guardar", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--cdcaixa", "001", "--dtreducao",
      "08/12/2026"},
     "kal02700-fiscal: Falta a opção --arquivo do comando cat52-guardar."},
    {"fiscal",
     {"cat52-guardar", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--cdcaixa", "001", "--dtreducao", "8/12/26",
      "--arquivo", "f"},
     "kal02700-fiscal: --dtreducao: data inválida \"8/12/26\" (use dd/MM/aaaa)."},
    {"fiscal",
     {"auditar", "--db=sqlite:/tmp/x.db", "--de=01/12/2026", "--ate=31/12/2026", "--saida", "/tmp/x.db"},
     "kal02700-fiscal: --saida: /tmp/x.db é o arquivo do próprio banco de dados (/tmp/x.db): escolha outro "
     "caminho; nada foi gravado."},
    {"painel", {}, "--db: falta a conexão do banco."},
    {"painel", {"solto"}, "Argumento inesperado: solto"},
    {"painel", {"--bogus"}, "Opção desconhecida: --bogus"},
    {"painel", {"--db"}, "--db: falta o valor."},
    {"painel", {"--db="}, "--db: falta o valor."},
    {"painel", {"--db", "sqlite:/tmp/x.db", "--db", "sqlite:/tmp/y.db"}, "--db informado mais de uma vez."},
    {"painel", {"--db", "sqlite:/tmp/x.db", "--porta", "0"}, "--porta: um número de 1 a 65535."},
    {"painel", {"--db", "sqlite:/tmp/x.db", "--porta", "abc"}, "--porta: um número de 1 a 65535."},
    {"painel", {"--db", "sqlite:/tmp/x.db", "--atualizar", "0"}, "--atualizar: segundos, de 1 a 3600."},
    {"painel",
     {"--db", "sqlite:/tmp/x.db", "--virada", "25:00"},
     "--virada: hora no formato HH:mm (por exemplo 12:00)."},
    {"painel", {"--db", "sqlite:/tmp/x.db", "--endereco", "999.1.1.1"}, "--endereco: endereço IP inválido: 999.1.1.1"},
    {"painel",
     {"--db", "sqlite:/tmp/x.db", "--endereco", "0.0.0.0"},
     "Fora de 127.0.0.1 e ::1 o painel só atende por HTTPS com senha: informe --usuarios, --certificado e "
     "--chave."},
    {"painel",
     {"--db", "sqlite:/tmp/x.db", "--certificado", "a.pem"},
     "--certificado e --chave andam juntos: informe os dois."},
    {"painel",
     {"--db", "sqlite:/tmp/x.db", "--certificado", "a.pem", "--chave", "b.pem"},
     "Com HTTPS informe também --usuarios: o acesso pede usuário e senha."},
    {"painel",
     {"--nova-senha", "a:b"},
     "--nova-senha USUARIO vai sozinho ou com --filiais; o usuário não tem ':' nem espaços nas pontas."},
    {"painel",
     {"--nova-senha", "x", "--db", "sqlite:/tmp/x.db"},
     "--nova-senha USUARIO vai sozinho ou com --filiais; o usuário não tem ':' nem espaços nas pontas."},
    {"painel",
     {"--nova-senha", "x", "--filiais", "0001,00001"},
     "--filiais: filial 00001: código inválido, de 1 a 4 letras ou algarismos."},
    {"painel",
     {"--db", "sqlite:/tmp/x.db", "--filiais", "0001"},
     "--filiais só vai com --nova-senha: as filiais de cada usuário ficam no arquivo de --usuarios."},
    {"painel", {"--porta", "8052"}, "--db: falta a conexão do banco."},
    {"painel",
     {"--db", "mysql://x"},
     "--db: Tipo de conexão desconhecido: use sqlite:ARQUIVO, postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO ou "
     "odbc:CONEXÃO."},
    {"painel", {"-x"}, "Argumento inesperado: -x"},
    {"painel", {"--help"}, "Opção desconhecida: --help"},
    {"painel", {"--automatico"}, "Opção desconhecida: --automatico"},
    {"host", {"--cdcaixa", "a/1"}, "kal02700-host: --cdcaixa: só letras e algarismos."},
    {"host", {"--nrecf", "1001"}, "kal02700-host: --nrecf: \"1001\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
    {"fiscal",
     {"sped", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026", "--cfop",
      "6102"},
     "kal02700-fiscal: --cfop: \"6102\" não é um CFOP de venda dentro do estado (5xxx)."},
    {"fiscal",
     {"sped", "--db", "sqlite:/tmp/x.db", "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026",
      "--cfop-st", "5102"},
     "kal02700-fiscal: --cfop-st: \"5102\" não é um CFOP de venda dentro do estado com substituição tributária "
     "(54xx)."},
    {"painel",
     {"--yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"},
     "Opção desconhecida: --yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..."},
    {"host", {"--bogus"}, "kal02700-host: Opção desconhecida: 'bogus'."},
    {"host", {"--db"}, "kal02700-host: Falta o valor depois de '--db'."},
    {"host",
     {"--db", "sqlite:/tmp/x.db", "--db", "sqlite:/tmp/y.db"},
     "kal02700-host: A opção --db foi informada mais de uma vez."},
    {"host", {"--cdfilial", "00001"}, "kal02700-host: --cdfilial: de 1 a 4 caracteres."},
    {"host", {"--cdcaixa", ""}, "kal02700-host: --cdcaixa: de 1 a 3 caracteres."},
    {"host", {"--nrecf", "abc"}, "kal02700-host: --nrecf: \"abc\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
    {"host", {"--nrserieecf", "123456789012345678901"}, "kal02700-host: --nrserieecf: de 1 a 20 caracteres."},
    {"host", {"--dtreducao", "1/1/2026"}, "kal02700-host: --dtreducao: \"1/1/2026\" não é uma data dd/MM/yyyy."},
    {"host", {"--dtreducao", "31/02/2026"}, "kal02700-host: --dtreducao: \"31/02/2026\" não é uma data dd/MM/yyyy."},
    {"host", {"--printer", ""}, "kal02700-host: --printer: informe o arquivo de memória da impressora."},
    {"host",
     {"--printer", "/dev/zero"},
     "kal02700-host: --printer: /dev/zero não é um arquivo comum (é um dispositivo)."},
    {"host", {"--screenshot", ""}, "kal02700-host: --screenshot: informe o arquivo PNG."},
    {"host", {"solto"}, "kal02700-host: Argumento inesperado: \"solto\"."},
    {"host", {"--automatico=1"}, "kal02700-host: '--automatico' não leva valor."},
    {"host",
     {"--db", "mysql://x"},
     "kal02700-host: --db: Tipo de conexão desconhecido: use sqlite:ARQUIVO, "
     "postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO ou odbc:CONEXÃO."},
    {"host",
     {"--db", "postgresql://u:segredo@h:99999/db"},
     "kal02700-host: --db: Porta inválida na conexão PostgreSQL: deve ser um número de 1 a 65535."},
    {"host", {"-x"}, "kal02700-host: Opção desconhecida: 'x'."},
    {"host", {"--init-db=sim"}, "kal02700-host: '--init-db' não leva valor."},
};

TEST(CommandLines, EachOptionErrorGetsItsLineAndStatus2)
{
    for (const Case &c : Cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(programPath(QLatin1String(c.program)), c.arguments);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000)) << c.program << ' ' << c.arguments.join(u' ').toStdString();
        const QString what = QLatin1String(c.program) + u' ' + c.arguments.join(u' ');
        EXPECT_EQ(process.exitCode(), 2) << what.toStdString();
        EXPECT_EQ(process.readAllStandardError().split('\n').value(0).toStdString(), std::string(c.line))
            << what.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << what.toStdString();
    }
}

} // namespace
