// PLACEHOLDER until the context lands.
