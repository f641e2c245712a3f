import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import './index.css'
// The stand-in runtime's answers: remove with the real runtime.
import './answers.ts'
import App from './App.tsx'

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
)
