// The cost of one login: the entered password checked against the stored hashes (the full
// rounds of a new hash), and the replacement of a weaker hash (fewer rounds) at that login.
#include "common/Globals.h"
#include "platform/AppPath.h"
#include "shell/PasswordStore.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <openssl/evp.h>

#include <memory>

namespace {

// The password of row 1 set with the program's own rounds; the login checks it.
void BM_LoginWithCurrentHash(benchmark::State &state)
{
    auto app = std::make_unique<testsupport::TempAppDir>();
    const QString password = QStringLiteral("Mst#4711");
    if (!shell::PasswordStore::saveRow(shell::PW_MASTER, &password, false, nullptr)) {
        state.SkipWithError("password not stored");
        return;
    }
    for (auto _ : state)
        if (shell::PasswordStore::matchLogin(password) != shell::PW_MASTER) {
            state.SkipWithError("login refused");
            return;
        }
    state.counters["rounds"] = shell::passwords::rounds();
}
BENCHMARK(BM_LoginWithCurrentHash)->Unit(benchmark::kMillisecond)->Iterations(5);

// A wrong password walks every row: the cost an operator waits for before the refusal.
void BM_LoginRefused(benchmark::State &state)
{
    auto app = std::make_unique<testsupport::TempAppDir>();
    const QString password = QStringLiteral("Mst#4711");
    for (int row : {shell::PW_MASTER, shell::PW_SYSTEM, shell::PW_OPERATOR})
        shell::PasswordStore::saveRow(row, &password, false, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::PasswordStore::matchLogin(QStringLiteral("wrong")));
}
BENCHMARK(BM_LoginRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first login after the rounds were raised: the old hash checked, a new one made and stored.
void BM_LoginReplacingAnOlderHash(benchmark::State &state)
{
    auto app = std::make_unique<testsupport::TempAppDir>();
    const QString password = QStringLiteral("Mst#4711");
    const int current = shell::passwords::rounds();
    for (auto _ : state) {
        state.PauseTiming();
        shell::passwords::setRounds(60000);
        shell::PasswordStore::saveRow(shell::PW_MASTER, &password, false, nullptr);
        shell::passwords::setRounds(current);
        state.ResumeTiming();
        if (shell::PasswordStore::matchLogin(password) != shell::PW_MASTER) {
            state.SkipWithError("login refused");
            return;
        }
    }
}
BENCHMARK(BM_LoginReplacingAnOlderHash)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of a login that matches: one derivation at the same rounds and key length, made by
// libcrypto alone (no file opened, no row read).
void BM_Pbkdf2Alone(benchmark::State &state)
{
    const QByteArray password("Mst#4711");
    const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char key[32];
    for (auto _ : state) {
        if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), salt, int(sizeof salt), shell::passwords::rounds(),
                              EVP_sha256(), int(sizeof key), key)
            != 1) {
            state.SkipWithError("derivation failed");
            return;
        }
        benchmark::DoNotOptimize(key);
    }
    state.counters["rounds"] = shell::passwords::rounds();
}
BENCHMARK(BM_Pbkdf2Alone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
