// Placeholder until this component's first source lands.
