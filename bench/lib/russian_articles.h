#pragma once

// Generated articles of a Russian programming blog for the search benchmark:
// real nouns, adjectives and verbs in their inflected forms, prepositions and
// particles, English technical words and numbers, plus a long tail of made-up
// nouns (names and rare terms), every kind drawn by a Zipf law. Not grammar,
// but the statistics of a blog: a few words everywhere, most words rare.

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Words drawn with probability 1/rank.
class ZipfWords {
 public:
  explicit ZipfWords(std::vector<std::string> words) : words_(std::move(words)) {
    double sum = 0;
    for (std::size_t rank = 1; rank <= words_.size(); ++rank) {
      sum += 1.0 / static_cast<double>(rank);
      cumulative_.push_back(sum);
    }
  }
  const std::string& Draw(std::mt19937_64& random) const {
    std::uniform_real_distribution<double> uniform(0, cumulative_.back());
    auto at = std::ranges::lower_bound(cumulative_, uniform(random));
    return words_[std::min<std::size_t>(at - cumulative_.begin(), words_.size() - 1)];
  }
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

// "ы" becomes "и" after г, к, х, ж, ш, щ, ч.
inline bool TakesI(std::string_view stem) {
  for (std::string_view letter : {"г", "к", "х", "ж", "ш", "щ", "ч"}) {
    if (stem.ends_with(letter)) return true;
  }
  return false;
}

inline std::vector<std::string> Decline(std::string_view stem, const std::vector<std::string_view>& endings) {
  std::vector<std::string> forms;
  for (std::string_view ending : endings) {
    std::string e(ending);
    if (TakesI(stem) && e.starts_with("ы")) e.replace(0, std::string_view("ы").size(), "и");
    forms.push_back(std::string(stem) + e);
  }
  return forms;
}

inline const std::vector<std::string_view> kMasculine = {"", "а", "у", "ом", "е", "ы", "ов", "ам", "ами", "ах"};
inline const std::vector<std::string_view> kFeminine = {"а", "ы", "е", "у", "ой", "", "ам", "ами", "ах"};
inline const std::vector<std::string_view> kFeminineIa = {"ия", "ии", "ию", "ией", "ий", "иям", "иями", "иях"};
inline const std::vector<std::string_view> kFeminineSoft = {"ь", "и", "ью", "ей", "ям", "ями", "ях"};
inline const std::vector<std::string_view> kNeuterIe = {"ие", "ия", "ию", "ием", "ии", "ий", "иям", "иями", "иях"};
inline const std::vector<std::string_view> kNeuterO = {"о", "а", "у", "ом", "е", "ам", "ами", "ах"};
inline const std::vector<std::string_view> kAdjective = {"ый", "ая", "ое", "ые", "ого", "ой", "ому",
                                                         "ым", "ом", "ую", "ых", "ыми"};
inline const std::vector<std::string_view> kVerbA = {"ть", "ет", "ют", "л", "ла", "ли", "ем", "ете"};
inline const std::vector<std::string_view> kVerbI = {"ить", "ит", "ят", "ил", "ила", "или", "им", "ите"};
inline const std::vector<std::string_view> kVerbOva = {"овать", "ует", "уют", "овал", "овала", "овали", "уем"};

struct Paradigm {
  const std::vector<std::string_view>* endings;
  std::vector<std::string_view> stems;
};

// Lemmas, most frequent first; each lemma's forms are drawn evenly.
class Lexicon {
 public:
  explicit Lexicon(const std::vector<Paradigm>& paradigms) {
    std::vector<std::size_t> next(paradigms.size(), 0);
    // Interleave the paradigms so that every kind has frequent lemmas.
    for (bool more = true; more;) {
      more = false;
      for (std::size_t p = 0; p < paradigms.size(); ++p) {
        if (next[p] < paradigms[p].stems.size()) {
          lemmas_.push_back(Decline(paradigms[p].stems[next[p]++], *paradigms[p].endings));
          more = true;
        }
      }
    }
    double sum = 0;
    for (std::size_t rank = 1; rank <= lemmas_.size(); ++rank) {
      sum += 1.0 / static_cast<double>(rank);
      cumulative_.push_back(sum);
    }
  }
  void Add(std::vector<std::string> forms) {
    lemmas_.push_back(std::move(forms));
    cumulative_.push_back(cumulative_.back() + 1.0 / static_cast<double>(lemmas_.size()));
  }
  // A form of the lemma of a drawn rank; `shift` moves the ranking round, so
  // that each article has favourite words of its own.
  const std::string& Draw(std::mt19937_64& random, std::size_t shift = 0, std::size_t top = 0) const {
    const double limit = top == 0 ? cumulative_.back() : cumulative_[std::min(top, cumulative_.size()) - 1];
    std::uniform_real_distribution<double> uniform(0, limit);
    auto rank = static_cast<std::size_t>(std::ranges::lower_bound(cumulative_, uniform(random)) - cumulative_.begin());
    const auto& forms = lemmas_[(std::min(rank, lemmas_.size() - 1) + shift) % lemmas_.size()];
    return forms[std::uniform_int_distribution<std::size_t>(0, forms.size() - 1)(random)];
  }
  std::size_t size() const { return lemmas_.size(); }
  std::size_t FormCount() const {
    std::size_t n = 0;
    for (const auto& forms : lemmas_) n += forms.size();
    return n;
  }

 private:
  std::vector<std::vector<std::string>> lemmas_;
  std::vector<double> cumulative_;
};

struct Article {
  int64_t id;
  std::string title, tags, preview, text;
};

class ArticleWriter {
 public:
  explicit ArticleWriter(uint64_t seed, std::size_t made_up_nouns = 60000)
      : random_(seed),
        nouns_({
            {&kMasculine, {"канал", "сервер", "поток", "запрос", "ответ", "файл", "тест", "метод", "объект",
                           "массив", "список", "пакет", "процесс", "сигнал", "таймер", "буфер", "интерфейс",
                           "тип", "класс", "шаблон", "контекст", "драйвер", "протокол", "клиент", "компилятор",
                           "планировщик", "конвейер", "алгоритм", "код", "цикл", "блок", "индекс", "режим",
                           "лимит", "домен", "журнал", "интервал", "формат", "параметр", "аргумент",
                           "результат", "элемент", "проект", "релиз", "сборщик", "мьютекс", "семафор",
                           "обработчик", "маршрут", "запуск", "вызов", "адрес", "порт", "сокет", "язык", "стек",
                           "счётчик", "экран", "план", "отчёт", "график", "бенчмарк", "профилировщик"}},
            {&kFeminine, {"задач", "программ", "ошибк", "структур", "систем", "библиотек", "строк", "таблиц",
                          "проверк", "сборк", "утечк", "горутин", "нагрузк", "блокировк", "гонк", "схем",
                          "страниц", "ссылк", "метрик", "команд", "платформ", "сред", "архитектур", "задержк",
                          "выборк", "очеред", "переменн"}},
            {&kFeminineIa, {"функц", "верс", "операц", "транзакц", "конфигурац", "документац", "абстракц",
                            "оптимизац", "реализац", "сериализац"}},
            {&kFeminineSoft, {"памят", "зависимост", "производительност", "безопасност", "конкурентност",
                              "модел", "запис", "сет", "част", "област"}},
            {&kNeuterIe, {"значен", "приложен", "выполнен", "соединен", "исключен", "сообщен", "состоян",
                          "поведен", "решен", "требован", "обновлен", "тестирован", "программирован",
                          "развёртыван", "кэширован", "управлен", "ограничен", "расширен", "преобразован"}},
            {&kNeuterO, {"числ", "окн", "слов", "дерев", "правил", "свойств", "средств", "количеств"}},
        }),
        adjectives_({
            {&kAdjective, {"быстр", "медленн", "нов", "стар", "сложн", "параллельн", "последовательн",
                           "асинхронн", "синхронн", "локальн", "глобальн", "сетев", "файлов", "открыт",
                           "закрыт", "стандартн", "основн", "главн", "небольш", "конкретн", "тестов", "рабоч",
                           "безопасн", "надёжн", "полезн", "типичн", "лёгк", "долг", "удобн", "эффективн",
                           "буферизованн", "небуферизованн", "кэшированн", "распределённ", "встроенн",
                           "пользовательск", "системн", "серверн", "клиентск", "конкурентн"}},
        }),
        verbs_({
            {&kVerbA, {"выполня", "проверя", "запуска", "получа", "обрабатыва", "вызыва", "считыва",
                       "записыва", "ожида", "возвраща", "отправля", "закрыва", "открыва", "изменя", "заменя",
                       "добавля", "удаля", "сохраня", "сравнива", "собира", "разбира", "описыва", "показыва",
                       "объясня", "помога"}},
            {&kVerbI, {"хран", "стро", "говор", "прав", "ускор", "упрост", "повтор", "вар"}},
            {&kVerbOva, {"использ", "блокир", "кэшир", "тестир", "синхронизир", "сериализ", "оптимизир",
                         "конфигурир", "логир", "профилир", "планир", "масштабир"}},
        }),
        function_words_({"и", "в", "не", "на", "с", "что", "для", "как", "по", "это", "из", "но", "а", "при",
                         "если", "к", "то", "так", "или", "уже", "ещё", "только", "также", "когда", "чтобы",
                         "даже", "о", "между", "после", "до", "через", "без", "всегда", "часто", "иногда",
                         "сначала", "затем", "поэтому", "например", "под", "над"}),
        english_({"Go", "goroutine", "mutex", "channel", "select", "context", "HTTP", "JSON", "API", "Docker",
                  "Kubernetes", "Linux", "Git", "PostgreSQL", "Redis", "gRPC", "runtime", "benchmark", "pprof",
                  "CPU", "GC", "heap", "slice", "map", "interface", "struct", "defer", "panic", "error", "nil",
                  "sync", "WaitGroup", "Rust", "Python", "async", "await", "tokio", "threads", "goroutines",
                  "channels", "closures", "generics", "allocations", "latency"}),
        tags_({"Go", "Rust", "Базы данных", "Конкурентность", "Сети", "Производительность", "Тестирование",
               "Linux", "Архитектура", "Безопасность", "Python", "Алгоритмы", "Инструменты", "Компиляторы",
               "Память", "Отладка"}) {
    // Made-up masculine and feminine nouns: the long tail of a vocabulary.
    const std::vector<std::string_view> syllables = {"ка", "ро", "ли", "ме", "на", "то", "ви", "зо", "пу", "ры",
                                                     "де", "жа", "бо", "ге", "ни", "су", "фа", "ло", "ти", "ва"};
    const std::vector<std::string_view> finals = {"р", "н", "т", "л", "с", "м", "д", "в"};
    // Three or four syllables spell the number: each stem is new.
    const auto spell = [&](std::size_t number) {
      std::string stem;
      for (std::size_t x = number, k = 0; k < 3 || x > 0; ++k, x /= syllables.size()) stem += syllables[x % syllables.size()];
      return stem;
    };
    for (std::size_t i = 0; i < made_up_nouns; ++i) {
      if (i % 2 == 0) {
        nouns_.Add(Decline(spell(i) + std::string(finals[i / 2 % finals.size()]), kMasculine));
      } else {
        nouns_.Add(Decline(spell(i) + "т", kFeminine));
      }
    }
    // And adjectives and verbs a tenth as many, so that no word of a kind
    // takes much more than a percent of a text, as in real prose.
    for (std::size_t i = 0; i < made_up_nouns / 10; ++i) {
      adjectives_.Add(Decline(spell(i) + "н", kAdjective));
      verbs_.Add(Decline(spell(i) + (i % 2 == 0 ? "а" : "я"), kVerbA));
    }
  }

  Article Write(int64_t id, std::size_t min_words, std::size_t max_words) {
    Article article;
    article.id = id;
    // Half the content words come from the article's own ranking.
    std::uniform_int_distribution<std::size_t> any(0, std::numeric_limits<std::size_t>::max());
    shifts_ = {any(random_) % nouns_.size(), any(random_) % adjectives_.size(), any(random_) % verbs_.size()};
    article.title = Sentence(3, 7, false);
    std::size_t tag_count = std::uniform_int_distribution<std::size_t>(1, 3)(random_);
    for (std::size_t i = 0; i < tag_count; ++i) {
      if (i > 0) article.tags += ", ";
      article.tags += tags_.Draw(random_);
    }
    article.preview = Sentence(15, 30, true);
    const std::size_t words = std::uniform_int_distribution<std::size_t>(min_words, max_words)(random_);
    std::size_t written = 0;
    while (written < words) {
      std::size_t in_paragraph = std::uniform_int_distribution<std::size_t>(40, 120)(random_);
      for (std::size_t w = 0; w < in_paragraph && written < words;) {
        std::size_t length = std::uniform_int_distribution<std::size_t>(6, 16)(random_);
        length = std::min(length, words - written);
        article.text += Sentence(length, length, true);
        article.text += ' ';
        w += length;
        written += length;
      }
      article.text += "\n\n";
    }
    return article;
  }

  // A word as the texts use it, for queries.
  const std::string& AnyWord() {
    shifts_ = {};
    return Word();
  }
  // One of the most frequent nouns.
  const std::string& CommonNoun() { return nouns_.Draw(random_, 0, 20); }
  std::mt19937_64& random() { return random_; }
  std::size_t FormCount() const {
    return nouns_.FormCount() + adjectives_.FormCount() + verbs_.FormCount() + function_words_.words().size() +
           english_.words().size();
  }

 private:
  const std::string& Word() {
    std::uniform_int_distribution<int> percent(0, 99);
    int kind = percent(random_);
    const bool own = percent(random_) < 50;
    if (kind < 40) return nouns_.Draw(random_, own ? shifts_[0] : 0);
    if (kind < 55) return adjectives_.Draw(random_, own ? shifts_[1] : 0);
    if (kind < 70) return verbs_.Draw(random_, own ? shifts_[2] : 0);
    if (kind < 95) return function_words_.Draw(random_);
    return english_.Draw(random_);
  }

  std::string Sentence(std::size_t min_words, std::size_t max_words, bool full_stop) {
    const std::size_t words = std::uniform_int_distribution<std::size_t>(min_words, max_words)(random_);
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) out += std::uniform_int_distribution<int>(0, 11)(random_) == 0 ? ", " : " ";
      if (std::uniform_int_distribution<int>(0, 49)(random_) == 0) {
        out += std::to_string(std::uniform_int_distribution<int>(0, 2048)(random_));
      } else {
        std::string word = Word();
        if (i == 0) UpperFirst(word);
        out += word;
      }
    }
    if (full_stop) out += '.';
    return out;
  }

  // Capitalises a first Cyrillic (а..я) or ASCII letter.
  static void UpperFirst(std::string& word) {
    if (word.empty()) return;
    auto b0 = static_cast<unsigned char>(word[0]);
    if (b0 >= 'a' && b0 <= 'z') {
      word[0] = static_cast<char>(b0 - 32);
    } else if (word.size() >= 2 && b0 == 0xD0) {
      auto b1 = static_cast<unsigned char>(word[1]);
      if (b1 >= 0xB0 && b1 <= 0xBF) word[1] = static_cast<char>(b1 - 0x20);  // а..п
    } else if (word.size() >= 2 && b0 == 0xD1) {
      auto b1 = static_cast<unsigned char>(word[1]);
      if (b1 >= 0x80 && b1 <= 0x8F) {  // р..я
        word[0] = static_cast<char>(0xD0);
        word[1] = static_cast<char>(b1 + 0x20);
      }
    }
  }

  std::mt19937_64 random_;
  Lexicon nouns_, adjectives_, verbs_;
  std::array<std::size_t, 3> shifts_{};  // of the article being written
  ZipfWords function_words_, english_, tags_;
};

}  // namespace bench
