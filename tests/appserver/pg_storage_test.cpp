// What only the PostgreSQL storage has: its schema, the catalogue of a schema
// whose names PostgreSQL folds to lower case, writers of several sessions
// excluding one another, one snapshot per read, lost connections and an
// unreachable server.
#include <libpq-fe.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "appserver/database/database.h"
#include "appserver/rules/codes.h"
#include "appserver/rules/refusal.h"
#include "appserver/storage/postgres/pg_pool.h"
#include "appserver/storage/postgres/pg_storage.h"
#include "rdm_fixture.h"

namespace appserver::testing {
namespace {

using qmxtest::PostgresScalar;
using qmxtest::TestBackend;
using qmxtest::TestDatabase;
using qmxtest::WithApplicationName;

class PgStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QMX_REQUIRE_DATABASE(db_);
    target_ = {db_.target().location, db_.target().schema, 5000};
  }
  std::unique_ptr<Storage> Open(int busy_ms = 5000) {
    PostgresTarget t = target_;
    t.busy_timeout_ms = busy_ms;
    return OpenPostgresStorage(t);
  }
  std::string Count(const std::string& table) {
    return PostgresScalar(target_.conninfo,
                          "SELECT count(*) FROM " + target_.schema + ".\"" + table + "\"");
  }

  TestDatabase db_{TestBackend::kPostgres};
  PostgresTarget target_;
};

TEST_F(PgStorageTest, SchemaIsCreatedUpgradedInPlaceAndNeverSeededTwice) {
  PrepareResult first = PreparePostgresDatabase(target_, DemoSeeding::kNever, 1);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(PostgresSchemaVersion(target_), 1);
  Open()->Insert(Entity::kDimension, {"00001", "Cliente"});
  PrepareResult up = PreparePostgresDatabase(target_, DemoSeeding::kIfCreated);
  EXPECT_FALSE(up.created);
  EXPECT_EQ(up.previous_version, 1);
  EXPECT_FALSE(up.demo_seeded);  // the structure was not new
  EXPECT_EQ(PostgresSchemaVersion(target_), kSchemaVersion);
  EXPECT_EQ(Count("QMX_DIMENSAO"), "1");
  EXPECT_EQ(
      PostgresScalar(target_.conninfo, "SELECT count(*) FROM pg_indexes WHERE schemaname = '" +
                                           target_.schema + "' AND indexname = 'QMX_DIME_NUMERO'"),
      "1");
  // --demo on a structure that holds data changes nothing.
  EXPECT_FALSE(PreparePostgresDatabase(target_, DemoSeeding::kRequested).demo_seeded);
  EXPECT_EQ(Count("QMX_TABELA"), "0");

  db_.Execute("UPDATE \"QMX_VERSAO\" SET \"VERSAO\" = 99");
  try {
    PreparePostgresDatabase(target_, DemoSeeding::kNever);
    ADD_FAILURE() << "a newer schema was accepted";
  } catch (const StorageError& e) {
    EXPECT_NE(e.Message().find("mais novo"), std::string::npos) << e.Message();
  }
}

TEST_F(PgStorageTest, TheDemoWarehouseIsTheSameAsOnTheEmbeddedDatabase) {
  PreparePostgresDatabase(target_, DemoSeeding::kIfCreated);
  TestDatabase lite(TestBackend::kSqlite);
  PrepareDatabase(lite.target(), DemoSeeding::kIfCreated);
  auto pg = Open();
  auto sqlite = OpenStorage(lite.target());
  auto upper = [](std::vector<std::string> names) {
    for (std::string& n : names)
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return names;
  };
  auto tables = sqlite->WarehouseTables();
  EXPECT_EQ(upper(pg->WarehouseTables()), tables);
  for (const std::string& t : tables) {
    auto a = pg->WarehouseColumns(*pg->FindWarehouseTable(t));
    auto b = sqlite->WarehouseColumns(t);
    ASSERT_EQ(a.size(), b.size()) << t;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(upper({a[i].name}), std::vector<std::string>{b[i].name}) << t;
      ColumnKind x = ClassifyColumnType(a[i].declared_type),
                 y = ClassifyColumnType(b[i].declared_type);
      EXPECT_EQ(x.numeric, y.numeric) << t << "." << b[i].name;
      EXPECT_EQ(x.dimension, y.dimension) << t << "." << b[i].name;
    }
  }
  for (Entity e : kAllEntities) EXPECT_EQ(pg->Select(e), sqlite->Select(e));
}

TEST_F(PgStorageTest, ServersStartingTogetherCreateTheStructureOnce) {
  std::atomic<int> created{0}, failed{0};
  std::vector<std::thread> starters;
  for (int i = 0; i < 4; ++i)
    starters.emplace_back([&] {
      try {
        if (PreparePostgresDatabase(target_, DemoSeeding::kIfCreated).demo_seeded) ++created;
      } catch (const std::exception&) {
        ++failed;
      }
    });
  for (auto& t : starters) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(Count("QMX_TABELA"), "5");
}

TEST_F(PgStorageTest, WarehouseNamesMatchCodesWhateverTheirCase) {
  PreparePostgresDatabase(target_, DemoSeeding::kIfCreated);
  db_.Execute(
      "CREATE TABLE fato_minusculo (cd_loja INTEGER, vl_total NUMERIC(12,2), ds_nota TEXT);"
      "CREATE TABLE \"FATO_MAIUSCULO\" (\"CD_LOJA\" SMALLINT, \"VL_TOTAL\" DOUBLE PRECISION);"
      "CREATE TABLE \"Fato_Misto\" (\"Cd_Loja\" BIGINT, \"Dt_Dia\" TIMESTAMP, \"Vl_X\" REAL);"
      "CREATE TABLE \"ODD'; DROP TABLE x; --\" (\"A\"\"B\" INTEGER);"
      "CREATE TABLE qmx_sombra (vl_x INTEGER);"
      "CREATE VIEW vw_vendas AS SELECT cd_cliente, vl_venda FROM fato_vendas;");
  // A table of another schema is no table of this warehouse.
  TestDatabase other(TestBackend::kPostgres);
  other.Execute("CREATE TABLE fato_alheio (vl_x INTEGER)");

  auto s = Open();
  auto tables = s->WarehouseTables();
  for (const char* t : {"fato_vendas", "fato_minusculo", "FATO_MAIUSCULO", "Fato_Misto",
                        "vw_vendas", "ODD'; DROP TABLE x; --"})
    EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
  for (const std::string& t : tables) EXPECT_FALSE(t.starts_with("QMX_") || t == "qmx_sombra") << t;
  EXPECT_EQ(s->FindWarehouseTable("FATO_MINUSCULO"), "fato_minusculo");
  EXPECT_EQ(s->FindWarehouseTable("FATO_MAIUSCULO"), "FATO_MAIUSCULO");
  EXPECT_EQ(s->FindWarehouseTable("FATO_MISTO"), "Fato_Misto");
  EXPECT_EQ(s->FindWarehouseTable("FATO_ALHEIO"), std::nullopt);
  EXPECT_EQ(s->FindWarehouseTable("QMX_FATO"), std::nullopt);
  EXPECT_TRUE(s->WarehouseColumns("QMX_FATO").empty());
  auto odd = s->WarehouseColumns("ODD'; DROP TABLE x; --");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].name, "A\"B");
  auto cols = s->WarehouseColumns("fato_minusculo");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[1].name, "vl_total");
  EXPECT_EQ(cols[1].declared_type, "numeric(12,2)");

  // Through the rules: registered under the upper-case code, columns offered
  // and accepted by their codes.
  RdmEstrutura rdm(Open());
  std::vector<Variant> insert{DeltaBuilder(kTableFields)
                                  .Insert({"fato_minusculo", "Minúsculo", "N"})
                                  .Insert({"Fato_Maiusculo", "Maiúsculo", "N"})
                                  .Insert({"FATO_MISTO", "Misto", "N"})
                                  .Build()};
  ASSERT_EQ(ErrorText(rdm.Invoke("SetTabelas", insert)), "");
  std::vector<Variant> fields{"F", "fato_minusculo"};
  EXPECT_EQ(Column(rdm.Invoke("GetFields", fields), "CDFIELD"),
            (std::vector<std::string>{"CD_LOJA", "VL_TOTAL"}));
  std::vector<Variant> dimes{"D", "FATO_MISTO"};
  EXPECT_EQ(Column(rdm.Invoke("GetFields", dimes), "CDFIELD"),
            (std::vector<std::string>{"CD_LOJA", "DT_DIA"}));
  // A fact of data mart 00001 and type M on `column` of `table`.
  auto add_fact = [&](const std::string& table, const std::string& column,
                      const std::string& name) {
    std::vector<Variant> args{
        DeltaBuilder(kFactFields).Insert({"S", table, column, "00001", name, "M", "", ""}).Build(),
        table};
    return ErrorText(rdm.Invoke("SetFatos", args));
  };
  EXPECT_EQ(add_fact("FATO_MAIUSCULO", "vl_total", "Total"), "");
  EXPECT_EQ(add_fact("FATO_MINUSCULO", "DS_NOTA", "Nota"), "NO_NUMBER");
  std::vector<Variant> foreign{
      DeltaBuilder(kTableFields).Insert({"FATO_ALHEIO", "X", "N"}).Build()};
  EXPECT_EQ(ErrorText(rdm.Invoke("SetTabelas", foreign)), "INV_TABELAFATO_ALHEIO");
  EXPECT_EQ(
      PostgresScalar(target_.conninfo, "SELECT to_regclass('" + target_.schema + ".x') IS NULL"),
      "t");
}

TEST_F(PgStorageTest, AWriterWaitsForTheOtherAndThenSeesItsCommit) {
  PreparePostgresDatabase(target_, DemoSeeding::kNever);
  auto first = Open(), second = Open(), impatient = Open(200);
  first->Begin(TransactionKind::kWrite);
  first->Insert(Entity::kDimension, {"00001", "Cliente"});

  // A reader is not held up, and does not see what is not committed.
  auto reader = Open();
  reader->Begin(TransactionKind::kRead);
  EXPECT_TRUE(reader->Select(Entity::kDimension).empty());
  reader->Commit();

  try {
    impatient->Begin(TransactionKind::kWrite);
    ADD_FAILURE() << "a second writer got in";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.Message(), kBusyText);
  }
  impatient->Rollback();

  std::atomic<bool> in{false};
  std::vector<Record> seen;
  std::thread waiter([&] {
    second->Begin(TransactionKind::kWrite);
    in = true;
    seen = second->Select(Entity::kDimension);
    second->Commit();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(in) << "the second writer did not wait";
  first->Commit();
  waiter.join();
  EXPECT_TRUE(in);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][dimension::NMITEMDIME], "Cliente");
}

TEST_F(PgStorageTest, AReadSeesOneStateWhateverIsCommittedMeanwhile) {
  PreparePostgresDatabase(target_, DemoSeeding::kNever);
  auto reader = Open(), writer = Open();
  writer->Insert(Entity::kDimension, {"00001", "Cliente"});
  reader->Begin(TransactionKind::kRead);
  EXPECT_EQ(reader->Select(Entity::kDimension).size(), 1u);
  writer->Begin(TransactionKind::kWrite);
  writer->Insert(Entity::kDimension, {"00002", "Produto"});
  writer->Commit();
  EXPECT_EQ(reader->Select(Entity::kDimension).size(), 1u);
  reader->Commit();
  EXPECT_EQ(reader->Select(Entity::kDimension).size(), 2u);
  // Nothing may be written inside a read.
  reader->Begin(TransactionKind::kRead);
  EXPECT_THROW(reader->Insert(Entity::kDimension, {"00003", "Mês"}), StorageError);
  reader->Rollback();
}

TEST_F(PgStorageTest, ALostConnectionFailsTheCallInFlightAndTheNextOneWorks) {
  PreparePostgresDatabase(target_, DemoSeeding::kIfCreated);
  const std::string name = qmxtest::UniqueName("qmx_perdida_");
  PostgresTarget named = target_;
  named.conninfo = WithApplicationName(target_.conninfo, name);
  RdmEstrutura rdm(OpenPostgresStorage(named));
  auto end_sessions = [&] {
    return PostgresScalar(target_.conninfo,
                          "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                          "WHERE application_name = '" +
                              name + "'");
  };
  std::vector<Variant> none;
  ASSERT_EQ(rdm.Invoke("GetInicial", none).Length(), 4u);

  // Ended while idle: the next call connects again and answers.
  ASSERT_EQ(end_sessions(), "1");
  EXPECT_EQ(rdm.Invoke("GetInicial", none).Length(), 4u);

  // Ended in the middle of a save: that save fails with the reason and
  // leaves nothing behind; the call after it works.
  auto storage = OpenPostgresStorage(named);
  storage->Begin(TransactionKind::kWrite);
  storage->Insert(Entity::kDimension, {"00099", "Perdida"});
  ASSERT_EQ(end_sessions(), "2");
  try {
    storage->Insert(Entity::kDimension, {"00098", "Perdida também"});
    ADD_FAILURE() << "the lost connection went unnoticed";
  } catch (const StorageError& e) {
    EXPECT_NE(e.Message().find("perdida"), std::string::npos) << e.Message();
  }
  storage->Rollback();
  storage->Begin(TransactionKind::kRead);
  Match m[] = {{dimension::NRSEQUEDIME, "00099"}};
  EXPECT_TRUE(storage->Select(Entity::kDimension, m).empty());
  storage->Commit();
}

TEST_F(PgStorageTest, ACommitCutByAnEndedSessionIsReportedAsOfUnknownOutcome) {
  PreparePostgresDatabase(target_, DemoSeeding::kNever);
  auto pool = OpenPostgresPool(target_, 2);
  // Between the last statement and COMMIT, the session's server process is
  // ended from another connection, and gone before COMMIT is sent.
  bool cut = true;
  pool->SetBeforeCommit([&](int pid) {
    if (!cut) return;
    const std::string gone = PostgresScalar(
        target_.conninfo, "SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    ASSERT_EQ(gone, "t");
    for (int i = 0; i < 500 && PostgresScalar(target_.conninfo,
                                              "SELECT count(*) FROM pg_stat_activity WHERE pid = " +
                                                  std::to_string(pid)) != "0";
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  auto s = OpenPostgresStorage(pool, target_);
  {
    Transaction tx(*s, TransactionKind::kWrite);
    s->Insert(Entity::kDimension, {"00001", "Cliente"});
    try {
      tx.Commit();
      ADD_FAILURE() << "a commit on an ended session succeeded";
    } catch (const StorageError& e) {
      EXPECT_EQ(e.Message(), kUnknownOutcomeText);
      EXPECT_NE(e.Detail().find("COMMIT"), std::string::npos) << e.Detail();
    }
  }
  // The pool dropped the lost connection: the next call works, and a reload
  // tells what became of the change (here it never reached the database).
  cut = false;
  s->Begin(TransactionKind::kRead);
  EXPECT_TRUE(s->Select(Entity::kDimension).empty());
  s->Commit();
  EXPECT_LE(pool->OpenCount(), 2);
}

TEST_F(PgStorageTest, AnEmptyUriTakesTheServerFromThePgVariables) {
  PreparePostgresDatabase(target_, DemoSeeding::kIfCreated);
  // The test database's settings moved into PG* variables.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(target_.conninfo.c_str(), &error);
  ASSERT_NE(options, nullptr) << (error ? error : "");
  std::vector<std::pair<std::string, std::string>> saved;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || !o->envvar) continue;
    const char* old = std::getenv(o->envvar);
    saved.emplace_back(o->envvar, old ? old : "\x01");
    setenv(o->envvar, o->val, 1);
  }
  PQconninfoFree(options);
  PostgresTarget from_env = target_;
  from_env.conninfo = "postgresql://";
  std::string answered;
  try {
    RdmEstrutura rdm(OpenPostgresStorage(from_env));
    std::vector<Variant> args{"FATO_VENDAS", false};
    answered =
        ValueOf(Rows(rdm.Invoke("GetTabelas", args)), "CDTABELADW", "FATO_VENDAS", "NMTABELADW");
  } catch (const std::exception& e) {
    answered = e.what();
  }
  for (auto& [name, value] : saved)
    value == "\x01" ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(answered, "Vendas");
}

TEST_F(PgStorageTest, UnreachableServerAndBadValuesFailWithAClearText) {
  try {
    OpenPostgresStorage({"postgresql://qmx:segredo@127.0.0.1:1/qmx?connect_timeout=2", "public"});
    ADD_FAILURE() << "connected to nothing";
  } catch (const StorageError& e) {
    // The client reads a plain text; where the database is, and why it
    // failed, is for the server's log alone (and never the password).
    EXPECT_EQ(e.Message(), kUnavailableText);
    EXPECT_NE(e.Detail().find("Não foi possível conectar"), std::string::npos) << e.Detail();
    EXPECT_NE(e.Detail().find("127.0.0.1:1/qmx"), std::string::npos) << e.Detail();
    EXPECT_EQ(e.Detail().find("segredo"), std::string::npos) << e.Detail();
  }
  PreparePostgresDatabase(target_, DemoSeeding::kNever);
  auto s = Open();
  EXPECT_THROW(s->Insert(Entity::kDimension, {"00001", std::string("Cli\0ente", 8)}), StorageError);
  EXPECT_THROW(s->Insert(Entity::kDimension, {"00002", "\xff\xfe"}), StorageError);
  s->Insert(Entity::kDimension, {"00003", "Ação 'aspas' \"duplas\" ; --"});
  Match m[] = {{dimension::NRSEQUEDIME, "00003"}};
  auto rows = s->Select(Entity::kDimension, m);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][dimension::NMITEMDIME], "Ação 'aspas' \"duplas\" ; --");
  EXPECT_EQ(Count("QMX_DIMENSAO"), "1");
}

}  // namespace
}  // namespace appserver::testing
