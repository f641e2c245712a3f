import react from '@vitejs/plugin-react'
import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vite'

// https://vite.dev/config/
export default defineConfig({
  plugins: [react()],
  // The runtime packages' stand-ins
  // docs:alias
  resolve: {
    alias: {
      '@zolva/base': fileURLToPath(new URL('../../../tests/ecosystem/typescript/stubs/zolva-base/index.js', import.meta.url)),
      'zolva/channels': fileURLToPath(new URL('../../../tests/ecosystem/frameworks/stubs/zolva-channels/index.js', import.meta.url)),
    },
  },
  // end
})
