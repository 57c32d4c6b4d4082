// The qmx-server program itself: start on a fresh data folder, log lines,
// clean shutdown on SIGTERM, and the command lines it refuses.
#include <signal.h>

#include <fstream>

#include "net/socket_connection.h"
#include "rdm_fixture.h"
#include "server_process.h"
#include "tls_files.h"

namespace appserver::testing {
namespace {

std::unique_ptr<net::TSocketConnection> Connect(uint16_t port) {
  auto c = std::make_unique<net::TSocketConnection>(nullptr);
  c->SetServerName(std::string(RdmEstrutura::kObjectName));
  c->SetPort(port);
  return c;
}

TEST(ServerBinary, StartsOnAFreshDataFolderCreatesTheDemoAndStopsCleanly) {
  TempDir home;
  ServerProcess server({"--listen", "127.0.0.1:0", "--log-level", "debug"}, home.path());
  uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log();
  EXPECT_TRUE(std::filesystem::exists(home.path() + "/qmx/qmx.db"));
  auto c = Connect(port);
  Variant r = c->AppServer().Call("GetInicial");
  ASSERT_EQ(r.Length(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(Rows(r[i]).empty());
  EXPECT_THROW(c->AppServer().Call("GetTabelas"), net::ECallError);
  EXPECT_TRUE(server.WaitFor("FALHA GetTabelas")) << server.Log();
  EXPECT_TRUE(server.WaitFor("CHAMADA GetInicial")) << server.Log();
  EXPECT_EQ(server.Terminate(SIGTERM), 0);
  EXPECT_NE(server.Log().find("Servidor encerrado"), std::string::npos) << server.Log();
}

// Runs the server once on `home`, so that its database exists, and stops it
// with `signal`.
void StartOnceAndStop(const TempDir& home, int signal) {
  ServerProcess first({"--listen", "127.0.0.1:0"}, home.path());
  ASSERT_NE(first.Port(), 0) << first.Log();
  EXPECT_EQ(first.Terminate(signal), 0);
}

TEST(ServerBinary, DefaultLevelLogsFailuresOnlyAndReusesTheDatabase) {
  TempDir home;
  ASSERT_NO_FATAL_FAILURE(StartOnceAndStop(home, SIGINT));
  ServerProcess server({"--listen", "127.0.0.1:0"}, home.path());
  uint16_t port = server.Port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(server.Log().find("criado"), std::string::npos) << server.Log();
  auto c = Connect(port);
  c->AppServer().Call("GetInicial");
  EXPECT_THROW(c->AppServer().Call("Inexistente"), net::ECallError);
  EXPECT_TRUE(server.WaitFor("FALHA Inexistente")) << server.Log();
  EXPECT_EQ(server.Terminate(SIGTERM), 0);
  EXPECT_EQ(server.Log().find("CHAMADA"), std::string::npos) << server.Log();
}

TEST(ServerBinary, SubcommandsAnswerWithTheirExitStatus) {
  TempDir home;
  ASSERT_NO_FATAL_FAILURE(StartOnceAndStop(home, SIGTERM));
  const std::string db = home.path() + "/qmx/qmx.db";
  struct Case {
    std::vector<std::string> args;
    int exit;          // -1: any failure
    const char* says;  // on standard error
  } cases[] = {
      {{"check"}, 0, ""},
      {{"history", "--db", db, "--format", "json"}, 0, ""},
      {{"--db", db, "export", "--format", "cube", "--out", home.path() + "/c.yml"}, 0, "c.yml"},
      {{"import", "--db", db, "--format", "cube", home.path() + "/c.yml", "--dry-run"},
       0,
       "nada foi gravado"},
      {{"import", "--db", db, "--format", "cube"}, -1, "arquivo"},
      {{"check", "--db", home.path() + "/nada.db"}, 2, "não encontrado"},
      {{"history", "--since", "ontem"}, 2, "--since"},
      {{"export"}, -1, "--format"},
  };
  for (const Case& c : cases) {
    ServerProcess p(c.args, home.path());
    int exit = p.Wait();
    if (c.exit < 0)
      EXPECT_NE(exit, 0) << p.Log();
    else
      EXPECT_EQ(exit, c.exit) << c.args[0] << ": " << p.Log();
    EXPECT_NE(p.Log().find(c.says), std::string::npos) << p.Log();
  }
  EXPECT_TRUE(std::filesystem::exists(home.path() + "/c.yml"));
}

TEST(ServerBinary, RefusesWhatItCannotDoWithAClearMessage) {
  TempDir home;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--db", "postgresql://qmx:segredo@127.0.0.1:1/qmx"},
       "Não foi possível conectar ao banco de dados PostgreSQL 127.0.0.1:1/qmx"},
      {{"--listen", "10.1.2.3:2160"}, "--allow-remote"},
      {{"--listen", "sem-porta"}, "ADDR:PORTA"},
      {{"--log-level", "verbose"}, "log-level"},
      {{"--max-memory", "0"}, "--max-memory"},
      {{"--allow-remote"}, "--tls-cert, --tls-key e --token-file"},
      {{"--tls-cert", "c.pem", "--tls-key", "k.pem"}, "--token-file"},
      {{"--idle-timeout", "-1"}, "--idle-timeout"},
  };
  for (const Case& c : cases) {
    ServerProcess p(c.args, home.path());
    EXPECT_NE(p.Wait(), 0) << c.says;
    EXPECT_NE(p.Log().find(c.says), std::string::npos) << p.Log();
    EXPECT_EQ(p.Log().find("segredo"), std::string::npos) << p.Log();  // no password in logs
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/qmx"));
}

// Secure mode on a loopback address: what --allow-remote requires, tried
// without leaving this machine.
TEST(ServerBinary, WithTlsAndATokenOnlySecureClientsWithTheTokenAreServed) {
  TempDir home;
  const std::string tls = QMX_TLS_TEST_DIR;
  const std::string token_file = home.path() + "/token";
  std::ofstream(token_file) << "  segredo-do-servidor\n";
  std::filesystem::permissions(token_file, std::filesystem::perms::owner_read);
  ServerProcess server(
      {"--listen", "127.0.0.1:0", "--allow-remote", "--tls-cert", tls + "/server.pem", "--tls-key",
       qmxtest::PrivateServerKey(), "--token-file", token_file},
      home.path());
  const uint16_t port = server.Port();
  ASSERT_NE(port, 0) << server.Log();
  EXPECT_NE(server.Log().find("TLS"), std::string::npos) << server.Log();

  auto secure = Connect(port);
  secure->SetSecurity({"segredo-do-servidor", tls + "/ca.pem", "ana"});
  EXPECT_EQ(secure->AppServer().Call("GetInicial").Length(), 4u);
  auto plain = Connect(port);
  plain->SetSecurity({"segredo-do-servidor", "", "ana"});
  EXPECT_THROW(plain->Open(), net::ECallError);
  auto wrong = Connect(port);
  wrong->SetSecurity({"segredo", tls + "/ca.pem", "ana"});
  EXPECT_THROW(wrong->Open(), net::ECallError);
  EXPECT_EQ(server.Terminate(SIGTERM), 0);
}

TEST(ServerBinary, RefusesToStartWithATokenFileOthersMayRead) {
  TempDir home;
  const std::string token_file = home.path() + "/token";
  std::ofstream(token_file) << "segredo-do-servidor\n";
  std::filesystem::permissions(token_file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write |
                                               std::filesystem::perms::group_read);
  ServerProcess p({"--listen", "127.0.0.1:0", "--tls-cert", qmxtest::TlsFile("server.pem"),
                   "--tls-key", qmxtest::PrivateServerKey(), "--token-file", token_file},
                  home.path());
  EXPECT_NE(p.Wait(), 0);
  EXPECT_NE(p.Log().find("chmod 600 \"" + token_file + "\""), std::string::npos) << p.Log();
  EXPECT_EQ(p.Log().find("segredo-do-servidor"), std::string::npos) << p.Log();
}

TEST(ServerBinary, HelpNamesEveryLimitAndItsDefault) {
  TempDir home;
  ServerProcess p({"--help"}, home.path());
  EXPECT_EQ(p.Wait(), 0);
  for (const char* option : {"--max-connections", "--max-memory", "--idle-timeout", "--write-wait"})
    EXPECT_NE(p.Log().find(option), std::string::npos) << option << "\n" << p.Log();
  EXPECT_NE(p.Log().find("padrão 256"), std::string::npos) << p.Log();
}

}  // namespace
}  // namespace appserver::testing
