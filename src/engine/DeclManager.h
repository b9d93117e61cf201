#pragma once
// The declaration manager as library code sees it: the lookups that library readers make
// while they load. The engine implements it; library code reaches it through
// nuLib::hostDeclManager, which stays null in hosts without declarations.

class nuMaterial;

class nuDeclManager {
public:
    virtual ~nuDeclManager() = default;

    // The material declaration of that name (declarations of kind 1). With makeDefault, a
    // name that has none gets a default declaration instead of null.
    virtual const nuMaterial* FindMaterial(const char* name, bool makeDefault = true) = 0;
};
