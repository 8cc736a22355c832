// Intentionally empty until the first core source lands.
