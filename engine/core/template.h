#pragma once
// A template is a recipe, not a deep copy: an id plus a builder that makes a fresh, configured
// node tree. Instantiating a template runs its builder.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Node;
class Scene;

struct Template {
    std::string id;
    // Builds the tree under `parent` (the scene root when null) and returns its root.
    std::function<Node*(Scene&, Node* parent)> build;
};

using TemplatePtr = std::shared_ptr<const Template>;

inline TemplatePtr MakeTemplate(std::string id, std::function<Node*(Scene&, Node*)> build) {
    return std::make_shared<const Template>(Template{std::move(id), std::move(build)});
}

}  // namespace engine
