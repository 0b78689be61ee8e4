// The administration area through the shipped front: paths the front and
// the blog read alike, password guessing slowed by the blog itself (each
// loopback address a client of its own, named to the blog by the front),
// the author's own pace never refused, and the front's own refusals in the
// admin's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/deploy/front_fixture.h"

namespace deploytest {
namespace {

using Clock = std::chrono::steady_clock;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `count` requests, at most `per_second` a second; their answers.
std::vector<Answer> Paced(int count, double per_second, const std::function<Answer(int)>& request) {
  std::vector<Answer> answers;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(i / per_second)));
    answers.push_back(request(i));
  }
  return answers;
}

// The blog's lockout: 429 with Retry-After, not the front's page.
bool BlogLockout(const Answer& answer) { return answer.status == 429 && !answer.Header("Retry-After").empty(); }

class AdminFrontTest : public FrontTest {
 protected:
  // curl from another loopback address: to the front, another client.
  static std::vector<std::string> From(const char* address, std::vector<std::string> args) {
    args.insert(args.begin(), {"--interface", address});
    return args;
  }
};

// As sent, without curl's own removal of dot segments.
const char* const kDotPaths[] = {"/admin/..",     "/admin/../",      "/admin/%2e%2e/",   "/admin/%2E%2E",
                                 "/admin/..%2f",  "/admin%2f..%2f",  "/admin/tag/..",    "/admin/x/../../",
                                 "/admin/../css/site.css"};

TEST_F(AdminFrontTest, GuessingIsSlowedByTheBlogOnEveryPathTheFrontRoutes) {
  // Paths the front reads as others get one answer, whatever the password,
  // and never the password check's.
  for (const char* path : kDotPaths) {
    SCOPED_TRACE(path);
    const Answer wrong = client_->Get(path, From("127.0.0.2", {"--path-as-is", "-u", std::string(kAdminUser) + ":guess"}));
    const Answer right = client_->Get(path, From("127.0.0.2", {"--path-as-is", "-u", std::string(kAdminUser) + ":" + kAdminPassword}));
    EXPECT_EQ(wrong.status, 400) << wrong.error;
    EXPECT_EQ(right.status, wrong.status);
    EXPECT_EQ(right.body, wrong.body);
    EXPECT_FALSE(right.headers.empty());
  }
  const std::vector<Answer> dotted = Paced(100, 50, [&](int i) {
    return client_->Get(kDotPaths[i % std::size(kDotPaths)],
                        From("127.0.0.2", {"--path-as-is", "-u", std::string(kAdminUser) + ":guess" + std::to_string(i)}));
  });
  int bad_requests = 0;
  for (const Answer& answer : dotted) bad_requests += answer.status == 400;
  EXPECT_EQ(bad_requests, 100);

  // On /admin itself, at a pace the front lets through (a little over its
  // 5 a second): each of the two instances counts 30 failures, then locks
  // the client out itself.
  const std::vector<Answer> guesses = Paced(100, 6, [&](int i) {
    return client_->Get("/admin", From("127.0.0.2", {"-u", std::string(kAdminUser) + ":guess" + std::to_string(i)}));
  });
  int refused = 0, locked = 0;
  for (size_t i = 0; i < guesses.size(); ++i) {
    if (i < 30) {
      EXPECT_EQ(guesses[i].status, 401) << "guess " << i + 1;
    }
    refused += guesses[i].status == 401;
    locked += BlogLockout(guesses[i]);
    EXPECT_TRUE(guesses[i].status == 401 || BlogLockout(guesses[i])) << "guess " << i + 1 << ": " << guesses[i].status;
  }
  EXPECT_GE(refused, 30);
  EXPECT_LE(refused, 60) << "at most 30 for each instance";
  for (size_t i = 80; i < guesses.size(); ++i) EXPECT_TRUE(BlogLockout(guesses[i])) << "guess " << i + 1;
  std::printf("100 wrong passwords through the front at 6 a second: %d refused (401), %d locked out (429)\n", refused,
              locked);

  // The guesser stays locked out with the right password too; the author,
  // another client behind the same front, is let in.
  const Answer guesser = client_->Get("/admin", From("127.0.0.2", Credentials()));
  EXPECT_TRUE(BlogLockout(guesser)) << guesser.status;
  EXPECT_EQ(guesser.Header("Cache-Control"), "no-store");
  EXPECT_EQ(client_->Get("/admin", From("127.0.0.3", Credentials())).status, 200);
  EXPECT_EQ(client_->Get("/admin/..", From("127.0.0.2", {"--path-as-is", "-u", std::string(kAdminUser) + ":" + kAdminPassword})).status, 400);
  EXPECT_EQ(client_->Get("/").status, 200);
}

TEST_F(AdminFrontTest, AnAuthorTypingWithTheLivePreviewForTwoMinutesIsNeverRefused) {
  auto id = pair_->Database().Scalar("SELECT id FROM article WHERE url = 'go-concurrency'");
  ASSERT_TRUE(id.has_value() && id->has_value());
  const std::string edit = "/admin/article/edit/" + **id;
  const std::string preview = "/admin/article/preview/" + **id;
  const std::string origin = "Origin: " + OwnOrigin();
  auto form = [](const std::string& text) {
    return "title=Горутины&url=go-concurrency&image=%2Fimg%2Farticles%2Fgo-concurrency.svg&publish_time=2024-05-20"
           "&is_active=on&tag=1&text=" + text;
  };

  // One live preview every 1.5 s, as the editor sends while the author types.
  std::string text;
  const int previews = 81;  // two minutes: the last one 120 s after the first
  const std::vector<Answer> answers = Paced(previews, 1 / 1.5, [&](int i) {
    text += "word" + std::to_string(i) + "+";
    std::vector<std::string> args = Credentials();
    args.insert(args.end(), {"-H", origin, "--data", form(text)});
    return client_->Fetch(client_->Url(preview), args);
  });
  int shown = 0;
  for (const Answer& answer : answers) shown += answer.status == 200 && Contains(answer.body, "word");
  EXPECT_EQ(shown, previews) << "refused previews: " << previews - shown;

  // Then a save that lands, and ten quick changes in a row.
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> args = Credentials();
    const std::string saved = text + "saved" + std::to_string(i);
    args.insert(args.end(), {"-H", origin, "--data", form(saved) + "&action=save"});
    const Answer answer = client_->Fetch(client_->Url(edit), args);
    EXPECT_EQ(answer.status, 302) << answer.error << answer.body.substr(0, 300);
    EXPECT_EQ(answer.Header("Location"), "/admin");
    auto stored = pair_->Database().Scalar("SELECT text FROM article WHERE id = " + **id);
    ASSERT_TRUE(stored.has_value() && stored->has_value());
    EXPECT_TRUE(Contains(**stored, "saved" + std::to_string(i))) << **stored;
  }
  std::printf("%d live previews over %d s through the front: %d shown\n", previews, (previews - 1) * 3 / 2, shown);
}

TEST_F(AdminFrontTest, TheFrontsOwnRefusalsAreRussianPagesThatSendTheAuthorToTheList) {
  auto expect_page = [](const Answer& answer, int status, const char* title) {
    EXPECT_EQ(answer.status, status);
    EXPECT_TRUE(answer.Header("Content-Type").starts_with("text/html")) << answer.Header("Content-Type");
    EXPECT_TRUE(Contains(answer.body, "<html lang=\"ru\">"));
    EXPECT_TRUE(Contains(answer.body, title)) << answer.body.substr(0, 400);
    EXPECT_TRUE(Contains(answer.body, "проверьте его в списке статей"));
    EXPECT_TRUE(Contains(answer.body, "href=\"/admin\""));
    EXPECT_EQ(answer.Header("Retry-After"), "");
  };
  // A flood with the right password, which the blog never counts, over one
  // connection: past the front's burst of 40 (and one), the front refuses.
  const std::vector<std::string> urls(100, client_->Url("/admin/tag"));
  const std::vector<Answer> flood = client_->Answers(urls, From("127.0.0.4", Credentials()));
  for (size_t i = 0; i < 41; ++i) EXPECT_EQ(flood[i].status, 200) << "request " << i + 1;
  const auto refused = std::find_if(flood.begin(), flood.end(), [](const Answer& a) { return a.status != 200; });
  ASSERT_NE(refused, flood.end()) << "the front never refused";
  expect_page(*refused, 429, "Слишком много запросов");
  EXPECT_EQ(client_->Get("/admin/tag", From("127.0.0.5", Credentials())).status, 200) << "another client";
  // The pages themselves are not served from outside.
  EXPECT_EQ(client_->Get("/_front/admin-429.html").status, 404);

  pair_->Kill(0);
  pair_->Kill(1);
  expect_page(client_->Get("/admin", From("127.0.0.5", Credentials())), 502, "Блог сейчас не отвечает");
  std::vector<std::string> post = From("127.0.0.5", Credentials());
  post.insert(post.end(), {"-H", "Origin: " + OwnOrigin(), "--data", "tag=x&url=x"});
  expect_page(client_->Fetch(client_->Url("/admin/tag/add"), post), 502, "Блог сейчас не отвечает");
}

}  // namespace
}  // namespace deploytest
