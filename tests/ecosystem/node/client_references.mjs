// Loaded with `node --import`: server code that imports a client module gets what a React Server
// Components bundler gives it (client_reference_hooks.mjs).
import { register } from 'node:module'

register('./client_reference_hooks.mjs', import.meta.url)
