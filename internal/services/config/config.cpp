#include "internal/services/config/config.h"

#include <memory>
#include <utility>

#include "internal/services/config/engine.h"
#include "internal/interfaces/env.h"

namespace config {
namespace {

// The view engine as the HTTP server renders through it.
class EngineViews final : public http::Views {
 public:
  explicit EngineViews(std::unique_ptr<view::Engine> engine) : engine_(std::move(engine)) {}
  errors::Result<> Load() override { return engine_->Load(); }
  errors::Result<> Render(std::string& out, std::string_view name, const view::Map& data,
                          std::string_view layout) const override {
    return engine_->Render(out, name, data, layout);
  }

 private:
  std::unique_ptr<view::Engine> engine_;
};

}  // namespace

http::Settings Init(const interfaces::IApp& app, ReportWindow reports) {
  http::Settings settings;
  settings.views = std::make_shared<EngineViews>(initEngine(app.GetEnvService(), app.GetClock()));
  settings.error_handler = initErrorHandler(app, std::move(reports));
  settings.stop_grace = std::chrono::seconds(app.GetEnvService().GetStopGraceSeconds());
  return settings;
}

}  // namespace config
